// Replay text, one record per line:
//   wallhoppers-replay 1
//   seed S / window W H / store KEYHEX VALUEHEX / touch STEP PHASE ID X Y (hex floats) / steps N
//   check HASH   (FNV-1a 64 of every byte before this line)
// The check finds damage (a cut, a flipped bit); it is no signature, so a file that passes it is
// still held to the bounds in replay_file.h: its size, the steps, the touches in one step, the
// store records and their lengths.
#include "desktop/replay_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace runner {
namespace {

// Turns a recorded run into checked text and back, and moves that text to and from disk. Saving
// tests the bounds, formats the records, appends the check and renames a temporary file into
// place. Loading vets the file, reads it whole and hands the text to the parser, which settles the
// version and the check before it looks at any record. Reading and writing must agree on record
// order and word counts, so a change to one side needs the same change to the other. After a
// failed load or parse the Replay may hold part of the records; use it only on true.
const char kMagic[] = "wallhoppers-replay";

// The cast to unsigned char keeps bytes above 127 from being sign-extended into the upper bits;
// the multiplication wraps modulo 2^64. Changing either constant makes existing files fail their
// check.
uint64_t fnv1a(const char* bytes, size_t size) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Two lower-case digits per byte, so the byte 0x4a becomes "4a". Empty input becomes "-", because
// an empty word would vanish when the line is split and the record would come up a word short.
std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = bytes.empty() ? "-" : "";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Accepts just what toHex writes: "-" for empty, otherwise an even number of lower-case digits.
// "4a" gives 4 * 16 + 10 = 74. On false, *out may hold the bytes decoded so far.
bool fromHex(const std::string& text, std::string* out) {
    out->clear();
    if (text == "-") return true;
    if (text.empty() || text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        auto nibble = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
        };
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        *out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// The first character must be a digit because strtoull itself takes leading spaces and signs, and
// would turn "-1" into the largest value. *out is written only on success.
bool parseU64(const std::string& text, uint64_t* out) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // errno catches a number too large for the type, *end catches trailing characters such as the
    // "x" in "12x".
    if (errno || *end) return false;
    *out = value;
    return true;
}

bool parseInt(const std::string& text, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // long can be wider than int, so the range is tested before the cast narrows it.
    if (errno || *end || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

bool parseFloat(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtof reads the hex floats that %a writes, so "0x1.8p+1" gives 3 exactly. Overflow comes
    // back as infinity, which the range test below refuses.
    float value = std::strtof(text.c_str(), &end);
    if (*end || value != value || value > 1e7f || value < -1e7f) return false;  // no NaN, nothing off any screen
    *out = value;
    return true;
}

// The words of one line (split at white space as the writer never puts any inside a word); at
// most `most` + 1 of them, which is enough to see that a line has too many.
void words(const std::string& text, size_t begin, size_t end, size_t most, std::vector<std::string>* out) {
    out->clear();
    size_t i = begin;
    while (out->size() <= most) {
        while (i < end && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i == end) break;
        size_t start = i;
        while (i < end && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        out->emplace_back(text, start, i - start);
    }
}

std::string tooManySteps(uint64_t steps) {
    return "more steps than a replay holds (" + std::to_string(steps) + "; at most " +
           std::to_string(Replay::kMaxSteps) + ", 24 hours at 60 a second)";
}

std::string tooManyTouches(uint64_t step) {
    return "more than " + std::to_string(Replay::kMaxTouchesPerStep) + " touches in step " + std::to_string(step);
}

std::string tooManyRecords() { return "more than " + std::to_string(Replay::kMaxStoreRecords) + " store records"; }

std::string storeTooLong() {
    return "a store key or value longer than " + std::to_string(Replay::kMaxStoreTextBytes) + " bytes";
}

}  // namespace

// The hash covers the newline that ends the last record, so the text must be complete before this
// call. The line takes 6 + 16 + 1 characters and a terminator, 24 of the 32 bytes.
std::string withCheck(std::string text) {
    char line[32];
    std::snprintf(line, sizeof line, "check %016" PRIx64 "\n", fnv1a(text.data(), text.size()));
    return text += line;
}

std::string formatReplay(const Replay& replay) {
    std::string text = std::string(kMagic) + " " + std::to_string(Replay::kVersion) + "\n";
    char line[160];
    std::snprintf(line, sizeof line, "seed %" PRIu64 "\nwindow %d %d\n", replay.seed, replay.width, replay.height);
    text += line;
    for (auto& [key, value] : replay.store) text += "store " + toHex(key) + " " + toHex(value) + "\n";
    for (const ReplayTouch& t : replay.touches) {
        // %a writes the float's binary value without rounding (1.5 becomes 0x1.8p+0), so a
        // replayed touch lands on the identical point.
        std::snprintf(line, sizeof line, "touch %" PRIu64 " %c %d %a %a\n", t.step, t.phase, t.id, t.x, t.y);
        text += line;
    }
    // The step count goes last because the parser refuses any record after it.
    text += "steps " + std::to_string(replay.steps) + "\n";
    return withCheck(std::move(text));
}

bool parseReplay(const std::string& text, Replay* replay, std::string* error) {
    *replay = Replay();
    // Line number 0 marks a fault of the file as a whole, reported without a "line N:" prefix.
    auto fail = [&](size_t lineNumber, const std::string& why) {
        *error = lineNumber ? "line " + std::to_string(lineNumber) + ": " + why : why;
        return false;
    };
    if (text.size() > Replay::kMaxBytes) return fail(0, "larger than any replay");
    std::vector<std::string> w;
    // The first line says the version; a later one is refused before anything else is read.
    size_t firstEnd = std::min(text.find('\n'), text.size());
    // Splitting looks at no more than 64 bytes, so a large file with no newline is turned away
    // without copying a huge word.
    words(text, 0, std::min(firstEnd, size_t{64}), 2, &w);
    uint64_t version = 0;
    if (firstEnd > 64 || w.size() != 2 || w[0] != kMagic || !parseU64(w[1], &version) || version == 0) {
        return fail(0, "not a replay file");
    }
    if (version > static_cast<uint64_t>(Replay::kVersion)) {
        return fail(0, "written by a later version (format " + w[1] + "; this build reads up to " +
                           std::to_string(Replay::kVersion) + ")");
    }
    // The last match is the one wanted, and it must start a line after the first one; the newline
    // test also keeps a "check " inside some other line from counting.
    size_t checkAt = text.rfind("check ");
    if (checkAt == std::string::npos || checkAt <= firstEnd || text[checkAt - 1] != '\n') {
        return fail(0, "damaged: the check line is missing");
    }
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016" PRIx64, fnv1a(text.data(), checkAt));
    words(text, checkAt, text.size(), 2, &w);
    // The check line's newline must be the final byte, so nothing can trail outside the hash. With
    // no newline, npos + 1 wraps to 0, which never equals the size here.
    if (w.size() != 2 || w[1] != expected || text.find('\n', checkAt) + 1 != text.size()) {
        return fail(0, "damaged: the contents do not match their check");
    }

    bool haveSeed = false, haveWindow = false, haveSteps = false;
    uint64_t touchesInStep = 0;
    size_t number = 1;
    for (size_t begin = firstEnd + 1; begin < checkAt;) {
        size_t end = text.find('\n', begin);  // the check line follows, so there is one
        ++number;
        // A touch, the longest record, has 6 words; a seventh is kept so that the exact word
        // counts below reject the line.
        words(text, begin, end, 6, &w);
        begin = end + 1;
        if (w.empty()) return fail(number, "empty line");
        if (haveSteps) return fail(number, "nothing may follow the step count");
        if (w[0] == "seed" && w.size() == 2 && !haveSeed) {
            if (!parseU64(w[1], &replay->seed)) return fail(number, "bad seed");
            haveSeed = true;
        } else if (w[0] == "window" && w.size() == 3 && !haveWindow) {
            uint64_t width, height;
            // The upper limit also makes the casts to int below lossless.
            if (!parseU64(w[1], &width) || !parseU64(w[2], &height) || width < 16 || height < 16 || width > 16384 ||
                height > 16384) {
                return fail(number, "bad window size");
            }
            replay->width = static_cast<int>(width);
            replay->height = static_cast<int>(height);
            haveWindow = true;
        } else if (w[0] == "store" && w.size() == 3) {
            if (replay->store.size() == Replay::kMaxStoreRecords) return fail(number, tooManyRecords());
            // Hex takes two digits per byte, so 4096 bytes may fill 8192 characters. Testing this
            // first avoids decoding an oversized value.
            if (w[1].size() > 2 * Replay::kMaxStoreTextBytes || w[2].size() > 2 * Replay::kMaxStoreTextBytes) {
                return fail(number, storeTooLong());
            }
            std::string key, value;
            // A key is text: the store looks keys up by C string.
            if (!fromHex(w[1], &key) || !fromHex(w[2], &value) || key.empty() || key.find('\0') != std::string::npos) {
                return fail(number, "bad store entry");
            }
            replay->store.emplace_back(std::move(key), std::move(value));
        } else if (w[0] == "touch" && w.size() == 6) {
            ReplayTouch t;
            // Steps count from 1, which leaves 0 free below to mean that no touch came before.
            if (!parseU64(w[1], &t.step) || t.step == 0 || w[2].size() != 1 ||
                std::string("bmec").find(w[2][0]) == std::string::npos || !parseInt(w[3], &t.id) ||
                !parseFloat(w[4], &t.x) || !parseFloat(w[5], &t.y)) {
                return fail(number, "bad touch");
            }
            if (t.step > Replay::kMaxSteps) {
                return fail(number, "a touch at step " + w[1] + ", " + tooManySteps(t.step));
            }
            uint64_t last = replay->touches.empty() ? 0 : replay->touches.back().step;
            if (t.step < last) return fail(number, "touches out of step order");
            // Steps 5, 5, 6 give counts 1, 2, 1. The order test above puts equal steps next to
            // each other, so one running counter is enough.
            touchesInStep = t.step == last ? touchesInStep + 1 : 1;
            if (touchesInStep > Replay::kMaxTouchesPerStep) return fail(number, tooManyTouches(t.step));
            t.phase = w[2][0];
            replay->touches.push_back(t);
        } else if (w[0] == "steps" && w.size() == 2) {
            if (!parseU64(w[1], &replay->steps)) return fail(number, "bad step count");
            if (replay->steps > Replay::kMaxSteps) return fail(number, tooManySteps(replay->steps));
            haveSteps = true;
        } else {
            return fail(number, "unknown or repeated record '" + w[0] + "'");
        }
    }
    if (!haveSeed || !haveWindow || !haveSteps) return fail(0, "damaged: seed, window or step count missing");
    // Touches are in step order, so the last one has the highest step; a touch in the final step
    // itself is allowed.
    if (!replay->touches.empty() && replay->touches.back().step > replay->steps) {
        return fail(0, "damaged: a touch comes after the last step");
    }
    return true;
}

// Applies the parser's limits on steps, store records, text lengths and touches per step before
// anything is written.
bool replayFits(const Replay& replay, std::string* error) {
    if (replay.steps > Replay::kMaxSteps) {
        *error = tooManySteps(replay.steps);
        return false;
    }
    if (replay.store.size() > Replay::kMaxStoreRecords) {
        *error = tooManyRecords();
        return false;
    }
    for (auto& [key, value] : replay.store) {
        if (key.size() > Replay::kMaxStoreTextBytes || value.size() > Replay::kMaxStoreTextBytes) {
            *error = storeTooLong();
            return false;
        }
    }
    size_t inStep = 0;
    for (size_t i = 0; i < replay.touches.size(); ++i) {
        // Counts runs of neighbours with the same step, so it relies on touches being in step
        // order.
        inStep = i > 0 && replay.touches[i].step == replay.touches[i - 1].step ? inStep + 1 : 1;
        if (inStep > Replay::kMaxTouchesPerStep) {
            *error = tooManyTouches(replay.touches[i].step);
            return false;
        }
    }
    return true;
}

bool loadReplay(const std::string& path, Replay* replay, std::string* error) {
    *replay = Replay();
    auto refuse = [&](const std::string& why) {
        *error = why;
        return false;
    };
    // Returns nullptr for a regular file, otherwise the reason to refuse it.
    auto kind = [](const struct stat& st) -> const char* {
        if (S_ISREG(st.st_mode)) return nullptr;
        if (S_ISDIR(st.st_mode)) return "it is a directory, not a replay file";
        if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return "it is a pipe or socket, not a replay file";
        return "it is a device, not a replay file";
    };
    // Looked at before it is opened (opening some devices does something), then once more on the
    // open file, which is what is read. Non-blocking: a FIFO that took the place meanwhile does not wait.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return refuse(std::string("cannot read it: ") + std::strerror(errno));
    if (const char* why = kind(st)) return refuse(why);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return refuse(std::string("cannot read it: ") + std::strerror(errno));
    // Closes the descriptor on every return below, early refusals included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The path may name another file by now, so the type and size used from here on come from the
    // descriptor.
    if (::fstat(fd, &st) != 0) return refuse(std::string("cannot read it: ") + std::strerror(errno));
    if (const char* why = kind(st)) return refuse(why);
    std::string tooLarge = "larger than any replay (at most " + std::to_string(Replay::kMaxBytes) + " bytes)";
    if (static_cast<uint64_t>(st.st_size) > Replay::kMaxBytes) {
        return refuse(std::to_string(st.st_size) + " bytes, " + tooLarge);
    }
    // At most one byte past the limit, in case the file grows while it is read.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    size_t have = 0;
    while (true) {
        // A full buffer must grow before the next read, since a read of zero bytes would return 0
        // and look like the end of the file. The spare byte means an unchanged 100-byte file gets
        // a 101-byte buffer and meets its end without growing.
        if (have == text.size()) {
            if (text.size() > Replay::kMaxBytes) return refuse("it grew while read, " + tooLarge);
            text.resize(std::min(text.size() * 2 + 4096, Replay::kMaxBytes + 1));
        }
        ssize_t got = ::read(fd, &text[have], text.size() - have);
        // A signal interrupted the read before any data arrived; try again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return refuse(std::string("cannot read it: ") + std::strerror(errno));
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    // Drops the unused tail, whose zero bytes would otherwise follow the check line and fail the
    // parse.
    text.resize(have);
    return parseReplay(text, replay, error);
}

bool saveReplay(const std::string& path, const Replay& replay, std::string* error) {
    if (!replayFits(replay, error)) return false;
    std::string temporary = path + ".tmp";
    std::string text = formatReplay(replay);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may reach the disk only at fclose, so its result counts too. It stands first
    // in the expression so that the file is closed even after a short write.
    if (file) ok = std::fclose(file) == 0 && ok;
    // The rename happens only once the whole text is written and closed; the temporary sits beside
    // the target, as rename cannot cross file systems.
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    // The message is built before std::remove, which may change errno.
    if (!ok) {
        *error = std::string("cannot write it: ") + std::strerror(errno);
        std::remove(temporary.c_str());
    }
    return ok;
}

}  // namespace runner
