// Replay text, one record per line:
//   wallhoppers-replay 1
//   seed S / window W H / store KEYHEX VALUEHEX / touch STEP PHASE ID X Y (hex floats) / steps N
//   check HASH   (FNV-1a 64 of every byte before this line)
#include "desktop/replay_file.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace runner {
namespace {

// Turns a Replay into text and back, and keeps that text in a file. formatReplay writes the
// records and hashes them into a last line. parseReplay goes the other way in a strict order:
// version, then hash, then the records one by one, so a damaged file is refused before its
// contents are used. saveReplay and loadReplay add the file handling. What one side writes the
// other must accept, so a change to a record has to be made in both.
const char kMagic[] = "wallhoppers-replay";

// The bytes are taken as unsigned char, since a negative char would spread its sign over the high
// bits of the hash. The multiplication wraps at 64 bits, as intended. A change to either number
// makes replays saved earlier fail their check.
uint64_t fnv1a(const std::string& bytes) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Hex keeps spaces and line breaks in keys and values from splitting a record. An empty string
// becomes "-", so the record still has its three words: key "ab" with an empty value is "store
// 6162 -".
std::string toHex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = bytes.empty() ? "-" : "";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool fromHex(const std::string& text, std::string* out) {
    out->clear();
    if (text == "-") return true;
    // Two digits make one byte, so an odd length cannot be whole. Only lower-case digits are read,
    // as toHex writes them.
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

bool parseU64(const std::string& text, uint64_t* out) {
    // strtoull would skip leading spaces and accept a sign; asking for a digit first refuses both.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno || *end) return false;
    *out = value;
    return true;
}

bool parseInt(const std::string& text, int* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    // long can be wider than int, so a value that strtol accepts may still not fit. Unlike
    // parseU64, a minus sign is allowed here.
    if (errno || *end || value < INT32_MIN || value > INT32_MAX) return false;
    *out = static_cast<int>(value);
    return true;
}

bool parseFloat(const std::string& text, float* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // Only NaN differs from itself. Infinity, and a number too large for a float, which strtof
    // returns as infinity, fail the range test, so errno is not needed.
    if (*end || value != value || value > 1e7f || value < -1e7f) return false;  // no NaN, nothing off any screen
    *out = value;
    return true;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

std::string formatReplay(const Replay& replay) {
    std::string text = std::string(kMagic) + " " + std::to_string(Replay::kVersion) + "\n";
    char line[160];
    std::snprintf(line, sizeof line, "seed %" PRIu64 "\nwindow %d %d\n", replay.seed, replay.width, replay.height);
    text += line;
    for (auto& [key, value] : replay.store) text += "store " + toHex(key) + " " + toHex(value) + "\n";
    for (const ReplayTouch& t : replay.touches) {
        // %a writes the float exactly, so playback gets the very same position: 0.1f is written as
        // 0x1.99999ap-4, and strtof reads it back unchanged.
        std::snprintf(line, sizeof line, "touch %" PRIu64 " %c %d %a %a\n", t.step, t.phase, t.id, t.x, t.y);
        text += line;
    }
    text += "steps " + std::to_string(replay.steps) + "\n";
    // The hash is taken before the check line is appended, so it covers everything up to the line
    // break after the step count.
    std::snprintf(line, sizeof line, "check %016" PRIx64 "\n", fnv1a(text));
    return text + line;
}

bool parseReplay(const std::string& text, Replay* replay, std::string* error) {
    *replay = Replay();
    // Line number 0 means the fault belongs to the file as a whole, and the message then names no
    // line.
    auto fail = [&](int lineNumber, const std::string& why) {
        *error = lineNumber ? "line " + std::to_string(lineNumber) + ": " + why : why;
        return false;
    };
    // The first line says the version; a later one is refused before anything else is read.
    size_t firstEnd = text.find('\n');
    std::vector<std::string> first = words(text.substr(0, firstEnd));
    uint64_t version = 0;
    if (first.size() != 2 || first[0] != kMagic || !parseU64(first[1], &version) || version == 0) {
        return fail(0, "not a replay file");
    }
    if (version > static_cast<uint64_t>(Replay::kVersion)) {
        return fail(0, "written by a later version (format " + first[1] + "; this build reads up to " +
                           std::to_string(Replay::kVersion) + ")");
    }
    // The last match is taken and must begin a line. Records cannot imitate it, as stored text is
    // hex.
    size_t checkAt = text.rfind("check ");
    if (checkAt == std::string::npos || (checkAt > 0 && text[checkAt - 1] != '\n')) {
        return fail(0, "damaged: the check line is missing");
    }
    std::vector<std::string> check = words(text.substr(checkAt));
    char expected[17];
    std::snprintf(expected, sizeof expected, "%016" PRIx64, fnv1a(text.substr(0, checkAt)));
    // The check line must end the file with a line break. When that is missing, find returns npos
    // and adding 1 wraps to 0, which never equals the size of this non-empty text.
    if (check.size() != 2 || check[1] != expected || text.find('\n', checkAt) + 1 != text.size()) {
        return fail(0, "damaged: the contents do not match their check");
    }

    bool haveSeed = false, haveWindow = false, haveSteps = false;
    // firstEnd is a real position by now: a text without any line break has failed the test for
    // the check line.
    std::istringstream in(text.substr(firstEnd + 1, checkAt - firstEnd - 1));
    int number = 1;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::vector<std::string> w = words(line);
        if (w.empty()) return fail(number, "empty line");
        if (haveSteps) return fail(number, "nothing may follow the step count");
        // A second seed, or one with the wrong number of words, matches no branch and ends in the
        // last else as unknown or repeated. The window record works alike.
        if (w[0] == "seed" && w.size() == 2 && !haveSeed) {
            if (!parseU64(w[1], &replay->seed)) return fail(number, "bad seed");
            haveSeed = true;
        } else if (w[0] == "window" && w.size() == 3 && !haveWindow) {
            uint64_t width, height;
            if (!parseU64(w[1], &width) || !parseU64(w[2], &height) || width < 16 || height < 16 || width > 16384 ||
                height > 16384) {
                return fail(number, "bad window size");
            }
            replay->width = static_cast<int>(width);
            replay->height = static_cast<int>(height);
            haveWindow = true;
        } else if (w[0] == "store" && w.size() == 3) {
            std::string key, value;
            // A value may be empty, but a key of "-" decodes to nothing and is refused.
            if (!fromHex(w[1], &key) || !fromHex(w[2], &value) || key.empty()) return fail(number, "bad store entry");
            replay->store.emplace_back(key, value);
        } else if (w[0] == "touch" && w.size() == 6) {
            ReplayTouch t;
            if (!parseU64(w[1], &t.step) || t.step == 0 || w[2].size() != 1 ||
                std::string("bmec").find(w[2][0]) == std::string::npos || !parseInt(w[3], &t.id) ||
                !parseFloat(w[4], &t.x) || !parseFloat(w[5], &t.y)) {
                return fail(number, "bad touch");
            }
            // Equal steps are allowed, and such touches keep their order in the file. With the
            // order assured, the test against the step count after the loop needs to look only at
            // the last touch.
            if (!replay->touches.empty() && t.step < replay->touches.back().step) {
                return fail(number, "touches out of step order");
            }
            t.phase = w[2][0];
            replay->touches.push_back(t);
        } else if (w[0] == "steps" && w.size() == 2) {
            if (!parseU64(w[1], &replay->steps)) return fail(number, "bad step count");
            haveSteps = true;
        } else {
            return fail(number, "unknown or repeated record '" + w[0] + "'");
        }
    }
    if (!haveSeed || !haveWindow || !haveSteps) return fail(0, "damaged: seed, window or step count missing");
    if (!replay->touches.empty() && replay->touches.back().step > replay->steps) {
        return fail(0, "damaged: a touch comes after the last step");
    }
    return true;
}

bool loadReplay(const std::string& path, Replay* replay, std::string* error) {
    // Binary mode, because the hash is over the exact bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read it";
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() > (64u << 20)) {
        *error = "damaged: larger than any replay";
        return false;
    }
    return parseReplay(text, replay, error);
}

bool saveReplay(const std::string& path, const Replay& replay, std::string* error) {
    // Written beside the target and renamed at the end, so a failed write leaves an earlier replay
    // at this path whole.
    std::string temporary = path + ".tmp";
    std::string text = formatReplay(replay);
    FILE* file = std::fopen(temporary.c_str(), "wb");
    bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, since buffered data may fail to reach the disk only then.
    if (file) ok = std::fclose(file) == 0 && ok;
    if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        *error = std::string("cannot write it: ") + std::strerror(errno);
        std::remove(temporary.c_str());
    }
    return ok;
}

}  // namespace runner
