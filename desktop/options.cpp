// Flag parsing for the game executable; every value is checked and a bad one is reported in one line.
#include "desktop/options.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "desktop/replay_file.h"

namespace runner {
namespace {

// Accepts a decimal number that fills the whole text and fits 64 bits, and writes out only on
// success. The leading '-' is refused by hand because strtoull would read "-1" as
// 18446744073709551615.
bool parseCount(const std::string& text, uint64_t* out) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    // strtoull reports overflow through errno and never clears it, so a value left by an earlier
    // call would look like a failure here.
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // end stops at the first character not used: for "12x" it points at the x, so the text is
    // refused rather than read as 12.
    if (errno != 0 || *end != '\0') return false;
    *out = value;
    return true;
}

// Steps are numbered from 1: step 0 never runs, so a tap or a dump there would silently not happen.
bool parseStep(const std::string& text, uint64_t* out) { return parseCount(text, out) && *out >= 1; }

// A whole number too large for any count: worth its own message rather than "not a number".
bool isTooLarge(const std::string& text) {
    uint64_t ignored;
    // Once the text is known to be digits only, the one reason left for parseCount to refuse it is
    // overflow, as with 18446744073709551616, one above the maximum.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos && !parseCount(text, &ignored);
}

// Words the failure for --frames and --seed after parseCount has refused the text. "12x" gets the
// whole-number message, and a run of digits beyond 64 bits gets the one that names the limit.
std::string countError(const std::string& flag, const std::string& text) {
    if (isTooLarge(text)) return flag + " " + text + " is too large (at most " + std::to_string(UINT64_MAX) + ")";
    return flag + " wants a whole number, not '" + text + "'";
}

// Finite values only: a touch at NaN or infinity would reach every hit test.
bool parseFloat(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    float value = std::strtof(text.c_str(), &end);
    // strtof reads "nan" and "inf" to the end of the text and without a range error, so only the
    // isfinite test stops them.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

// F or F:X,Y
bool parseTap(const std::string& text, Tap* tap) {
    // Without a colon, find returns npos and substr takes the whole text, so "120" is step 120 and
    // atCentre keeps its initial value. "120:300,450" is step 120 at x 300, y 450.
    size_t colon = text.find(':');
    if (!parseStep(text.substr(0, colon), &tap->frame)) return false;
    if (colon == std::string::npos) return true;
    std::string point = text.substr(colon + 1);
    size_t comma = point.find(',');
    if (comma == std::string::npos) return false;
    tap->atCentre = false;
    // The split is at the first comma, so in "300,450,1" the second half is "450,1", which
    // parseFloat refuses because of the comma left over.
    return parseFloat(point.substr(0, comma), &tap->x) && parseFloat(point.substr(comma + 1), &tap->y);
}

// x may already be written when y turns out bad. That does no harm as long as the caller drops the
// whole result on false, as parseOptions does with a failed drag.
bool parsePoint(const std::string& text, float* x, float* y) {
    size_t comma = text.find(',');
    return comma != std::string::npos && parseFloat(text.substr(0, comma), x) && parseFloat(text.substr(comma + 1), y);
}

// F1:X1,Y1:F2:X2,Y2 with F2 after F1
bool parseDrag(const std::string& text, Drag* drag) {
    // "10:100,200:40:300,200" splits into "10", "100,200", "40" and "300,200": a touch from step
    // 10 to step 40.
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1) {
        parts.push_back(text.substr(start, colon - start));
    }
    // The text after the last colon is added even when it is empty, so a trailing colon makes a
    // fifth part and the count below refuses it.
    parts.push_back(text.substr(start));
    // The size test has to come first, since the indexing after it relies on four parts. The step
    // comparison comes last because it needs both steps parsed; equal steps are refused.
    return parts.size() == 4 && parseStep(parts[0], &drag->from) && parsePoint(parts[1], &drag->x1, &drag->y1) &&
           parseStep(parts[2], &drag->to) && parsePoint(parts[3], &drag->x2, &drag->y2) && drag->to > drag->from;
}

bool parseSize(const std::string& text, int* w, int* h) {
    size_t x = text.find('x');
    // Parsed as 64-bit numbers and checked against the range before the casts to int. Cast first,
    // 4294967312 would typically wrap to 16 and pass.
    uint64_t a = 0, b = 0;
    if (x == std::string::npos || !parseCount(text.substr(0, x), &a) || !parseCount(text.substr(x + 1), &b)) {
        return false;
    }
    if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
    *w = static_cast<int>(a);
    *h = static_cast<int>(b);
    return true;
}

}  // namespace

// Plain text that nothing ties to the parser: a flag added to parseOptions, or a default changed
// in Options, has to be changed here by hand as well.
std::string usageText() {
    return "Usage: wallhoppers [options]\n"
           "  (no options)          play in a window (600 x 900, smaller to fit the screen; resizable)\n"
           "  --headless            run without a window or GL (for scripts and debugging)\n"
           "  --frames N            run N steps of 1/60 s, then save as on leaving the app and end\n"
           "  --seed S              seed every generator that is otherwise seeded from the clock\n"
           "  --data-dir DIR        data directory (default for the window: $XDG_DATA_HOME/wallhoppers when\n"
           "                        XDG_DATA_HOME is absolute, else $HOME/.local/share/wallhoppers; headless\n"
           "                        runs and replays: a fresh one, removed at the end)\n"
           "  --tap F[:X,Y]         (headless) a touch that begins and ends at step F at design point X,Y\n"
           "                        (default: the visible centre); repeatable\n"
           "  --drag F1:X1,Y1:F2:X2,Y2\n"
           "                        (headless) a touch that begins at step F1 at X1,Y1, moves a little every\n"
           "                        step and ends at step F2 (after F1) at X2,Y2; repeatable\n"
           "  --dump-scene F[,F..]  (headless) write the scene graph after each listed step as a JSON line\n"
           "  --dump-file PATH      (headless) where --dump-scene writes (default: standard output)\n"
           "  --events-file PATH    (headless) one JSON line per sound, music, bridge call, analytics report,\n"
           "                        log line and settings-store write or flush\n"
           "  --window WxH          window or headless frame size in pixels (default 600x900; a window\n"
           "                        is shrunk, keeping its shape, to fit the screen)\n"
           "  --screenshot FILE     write the frame after the last step to FILE (PNG)\n"
           "  --fullscreen          start full screen (F11 toggles)\n"
           "  --mute                start with sound off for this run\n"
           "  --stats               print draw calls and quads per frame at the end\n"
           "  --hitboxes            draw the contact points, outlines, discs and boxes the game tests\n"
           "  --verbose             print every log line, not only warnings and errors\n"
           "  --resources DIR       the asset folder (default: $WALLHOPPERS_RESOURCES, else share/wallhoppers\n"
           "                        beside the executable's bin/, else the one built in)\n"
           "  --realtime            (headless) run the steps at 60 per second, as the window does\n"
           "  --report-url URL      base URL of the device report server (http or https; \"\" sends none)\n"
           "  --leaderboard-url URL the leaderboard server's base URL, ending in /services/ (default: the\n"
           "                        built-in ones)\n"
           "  --record FILE         write a replay of this run (seed, frame size, settings, every touch;\n"
           "                        at most 24 hours of steps)\n"
           "  --replay FILE         play a replay back, headless or in the window, on a fresh data directory\n"
           "                        unless --data-dir is given; a damaged or hostile file is refused in one\n"
           "                        line (exit status 2)\n"
           "  --state-hash          print one hash of the game state at the end of the run\n"
           "  --bot                 play seeded rounds of every mode with the bot; CSV per round on standard\n"
           "                        output (seeds from --seed, default 1), a summary per mode on standard error\n"
           "  --bot-seeds N         how many seeds --bot plays (default 10)\n"
           "  --bot-record DIR      (with --bot) save each round as a replay, DIR/SEED-MODE.replay, that\n"
           "                        --replay plays back to the same end\n"
           "  --help                this text\n";
}

// Works in two passes: the loop reads each flag with its value, then the checks after it look at
// combinations, so the order of flags does not matter. It stops at the first problem with one
// message in error, and options may then be half filled. A repeated flag overwrites its earlier
// value, except that taps, drags and dump steps add up.
bool parseOptions(int argc, char** argv, Options* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument whatever it looks like, an empty one included, and advances i so
        // that the loop does not read the value as a flag.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string v;
        // Flags are compared whole, so a value must be an argument of its own: "--seed 5" is read,
        // while "--seed=5" ends up as an unknown option.
        if (arg == "--headless") {
            options->headless = true;
        } else if (arg == "--help" || arg == "-h") {
            // Only noted here. Parsing goes on, so a bad flag next to --help still ends in its
            // error message instead of the usage text.
            options->help = true;
        } else if (arg == "--fullscreen") {
            options->fullscreen = true;
        } else if (arg == "--mute") {
            options->mute = true;
        } else if (arg == "--stats") {
            options->stats = true;
        } else if (arg == "--bot") {
            options->bot = true;
        } else if (arg == "--bot-seeds") {
            uint64_t n;
            if (!value(&v)) return false;
            // The upper bound also keeps the cast to int below free of overflow.
            if (!parseCount(v, &n) || n < 1 || n > 100000) {
                *error = "--bot-seeds wants a whole number from 1, not '" + v + "'";
                return false;
            }
            options->botSeeds = static_cast<int>(n);
        } else if (arg == "--bot-record") {
            if (!value(&options->botRecordDir)) return false;
            // An empty directory stands for "no recording" in the check after the loop and in
            // main, so it cannot be taken as a value.
            if (options->botRecordDir.empty()) {
                *error = "--bot-record needs a directory";
                return false;
            }
        } else if (arg == "--state-hash") {
            options->stateHash = true;
        } else if (arg == "--record") {
            // An empty name has the same effect as leaving the flag out, because the checks below
            // and main test recordFile with empty().
            if (!value(&options->recordFile)) return false;
        } else if (arg == "--replay") {
            if (!value(&options->replayFile)) return false;
        } else if (arg == "--hitboxes") {
            options->hitboxes = true;
        } else if (arg == "--realtime") {
            options->realtime = true;
        } else if (arg == "--report-url") {
            if (!value(&v)) return false;
            // rfind with position 0 can match only at the start, which makes it a prefix test. An
            // empty value is let through because it is how the user asks for no reports.
            if (!v.empty() && v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
                *error = "--report-url wants an http:// or https:// URL, not '" + v + "'";
                return false;
            }
            // The report's path is appended to the base.
            while (!v.empty() && v.back() == '/') v.pop_back();
            options->reportUrl = v;
        } else if (arg == "--verbose") {
            options->verbose = true;
        } else if (arg == "--frames") {
            uint64_t n;
            if (!value(&v)) return false;
            // parseCount rather than parseStep: 0 is a valid length here, though not a valid step.
            // frames then holds a value, which differs from the flag not being given.
            if (!parseCount(v, &n)) {
                *error = countError(arg, v);
                return false;
            }
            options->frames = n;
        } else if (arg == "--seed") {
            uint64_t s;
            if (!value(&v)) return false;
            if (!parseCount(v, &s)) {
                *error = countError(arg, v);
                return false;
            }
            // Zero is a seed like the others. main tells it from a missing seed, for which the bot
            // starts at 1 and a recording draws a fresh one.
            options->seed = s;
        } else if (arg == "--data-dir") {
            if (!value(&options->dataDir)) return false;
            // main reads an empty dataDir as "not given" and picks a directory itself, so an unset
            // shell variable passed here would quietly send the run somewhere else.
            if (options->dataDir.empty()) {
                *error = "--data-dir wants a directory, not ''";
                return false;
            }
        } else if (arg == "--resources") {
            if (!value(&options->resourcesDir)) return false;
        } else if (arg == "--leaderboard-url") {
            if (!value(&v)) return false;
            // Unlike --report-url, an empty value fails this test, since main takes an empty
            // leaderboardUrl to mean that there is no override. Trailing slashes are kept, as the
            // base is expected to end in one.
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
                *error = "--leaderboard-url wants an http:// or https:// URL, not '" + v + "'";
                return false;
            }
            options->leaderboardUrl = v;
        } else if (arg == "--tap") {
            Tap tap;
            if (!value(&v)) return false;
            if (!parseTap(v, &tap)) {
                *error = "--tap wants F or F:X,Y with a step F from 1, not '" + v + "'";
                return false;
            }
            // Kept in command-line order, which need not be the order of the steps.
            options->taps.push_back(tap);
        } else if (arg == "--drag") {
            Drag drag;
            if (!value(&v)) return false;
            if (!parseDrag(v, &drag)) {
                *error = "--drag wants F1:X1,Y1:F2:X2,Y2 with steps from 1 and F2 after F1, not '" + v + "'";
                return false;
            }
            options->drags.push_back(drag);
        } else if (arg == "--dump-scene") {
            if (!value(&v)) return false;
            size_t start = 0;
            // The "<=" gives a trailing comma one more round: for "10," start becomes 3, the item
            // is empty and parseStep refuses it. An empty value is refused in the same way on the
            // first round.
            while (start <= v.size()) {
                size_t comma = v.find(',', start);
                std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                uint64_t f;
                if (!parseStep(item, &f)) {
                    *error = "--dump-scene wants steps (from 1) like 10,20,30, not '" + v + "'";
                    return false;
                }
                // The set drops repeated steps and keeps them sorted; the last check of this
                // function relies on that to find the latest step with rbegin.
                options->dumpFrames.insert(f);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (arg == "--dump-file") {
            if (!value(&options->dumpFile)) return false;
        } else if (arg == "--events-file") {
            if (!value(&options->eventsFile)) return false;
        } else if (arg == "--screenshot") {
            // Absent from the headless-only flags below, because main accepts a screenshot for
            // window and headless runs alike and checks there that the file can be written.
            if (!value(&options->screenshotFile)) return false;
        } else if (arg == "--window") {
            if (!value(&v)) return false;
            if (!parseSize(v, &options->windowWidth, &options->windowHeight)) {
                *error = "--window wants WxH between 16 and 16384, not '" + v + "'";
                return false;
            }
            // The numbers alone cannot show whether a size was typed or is the default, as
            // "--window 600x900" leaves the same values behind.
            options->windowGiven = true;
        } else {
            *error = "unknown option '" + arg + "' (see --help)";
            return false;
        }
    }
    // The window is driven by a person; scripted taps and recordings belong to headless runs.
    if (!options->headless && (!options->taps.empty() || !options->drags.empty() || !options->dumpFrames.empty() ||
                               !options->dumpFile.empty() || !options->eventsFile.empty())) {
        *error = "--tap, --drag, --dump-scene, --dump-file and --events-file need --headless";
        return false;
    }
    // Tested after the loop so that --bot may also follow --bot-record on the command line.
    if (!options->botRecordDir.empty() && !options->bot) {
        *error = "--bot-record needs --bot";
        return false;
    }
    if (!options->recordFile.empty() && !options->replayFile.empty()) {
        *error = "--record and --replay cannot be used together";
        return false;
    }
    // Found out before the run rather than after it: the recording could not be saved.
    if (!options->recordFile.empty() && options->frames && *options->frames > Replay::kMaxSteps) {
        *error = "--record holds at most " + std::to_string(Replay::kMaxSteps) +
                 " steps (24 hours at 60 a second), not --frames " + std::to_string(*options->frames);
        return false;
    }
    if (!options->replayFile.empty() && !options->taps.empty()) {
        *error = "--tap cannot be added to a --replay";
        return false;
    }
    // A dump asked for after the last step would silently never come.
    if (options->frames && !options->dumpFrames.empty() && *options->dumpFrames.rbegin() > *options->frames) {
        *error = "--dump-scene step " + std::to_string(*options->dumpFrames.rbegin()) +
                 " comes after the last step (--frames " + std::to_string(*options->frames) + ")";
        return false;
    }
    // Without --frames, neither the recording limit nor the dump steps are checked above, since
    // the length of the run is not known here. With "--frames 20", a dump at step 20 passes and
    // one at 21 is refused.
    return true;
}

}  // namespace runner
