// Name clean-up, boundary-safe cutting and form encoding for the leaderboard client.
#include "sns/SNSText.h"

#include <cstring>
#include <vector>

namespace snstext {
namespace {

// Checks, cleans, shortens and encodes text byte by byte. convertUtf8 runs checkUtfBytes first,
// which accepts sequences of at most three bytes, and copies text that passes; other text goes
// through filter_none_utf8_chars, whose wider rule in followersOf keeps complete sequences of up
// to six bytes. cutAtCharBoundary and formEncode stand apart from that path and do not validate
// their input. Bytes are tested as unsigned char, since a signed one would turn values from 0x80
// up negative and miss the ranges.
bool isFollower(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Followers a lead byte takes in the filter's wider rule; -1 for a byte that cannot lead.
int followersOf(unsigned char c) {
    if (c < 0x80) return 0;
    if (c >= 0xC0 && c <= 0xDF) return 1;
    if (c >= 0xE0 && c <= 0xEF) return 2;
    if (c >= 0xF0 && c <= 0xF7) return 3;
    if (c >= 0xF8 && c <= 0xFB) return 4;
    if (c >= 0xFC && c <= 0xFD) return 5;
    return -1;
}

}  // namespace

int checkUtfBytes(const char* text, const char** where) {
    if (where) *where = nullptr;
    if (!text) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char c = *p;
        int followers = 0;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0xC0 && c <= 0xDF) {
            followers = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            followers = 2;
        } else {
            if (where) *where = "start";
            return c;
        }
        ++p;
        // The closing NUL is not a follower, so a text that ends inside a sequence stops here and
        // p never runs past the end.
        for (int i = 0; i < followers; ++i, ++p) {
            if (!isFollower(*p)) {
                if (where) *where = "continuation";
                return *p;
            }
        }
    }
    return 0;
}

void filter_none_utf8_chars(char* text, int* length) {
    if (!text || !length || *length <= 0) {
        if (text && length) text[0] = '\0';
        return;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(text);
    int n = *length;
    int out = 0;
    int i = 0;
    while (i < n) {
        int followers = followersOf(bytes[i]);
        // The bound comes first so that no follower is read at or past n. For the bytes 61 E2 82
        // with n = 3, the lead at index 1 would need index 3, so it is dropped, and 82 after it.
        bool complete = followers >= 0 && i + followers < n;
        for (int k = 1; complete && k <= followers; ++k) complete = isFollower(bytes[i + k]);
        if (!complete) {
            ++i;  // this byte alone goes; its would-be followers are judged one by one
            continue;
        }
        for (int k = 0; k <= followers; ++k) bytes[out++] = bytes[i + k];
        i += followers + 1;
    }
    // When nothing was dropped, out equals n, so the buffer must have room for n + 1 bytes.
    bytes[out] = '\0';
    *length = out;
}

void convertUtf8(std::string& dst, const char* src) {
    if (!src) {
        dst.clear();
        return;
    }
    const char* where = nullptr;
    checkUtfBytes(src, &where);
    // The test is on where, because the returned byte is 0 both for good text and for text that
    // ends inside a sequence.
    if (!where) {
        dst = src;
        return;
    }
    std::vector<char> buffer(src, src + std::strlen(src) + 1);
    int length = static_cast<int>(buffer.size()) - 1;
    filter_none_utf8_chars(buffer.data(), &length);
    dst.assign(buffer.data(), size_t(length));
}

std::string cutAtCharBoundary(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[cut] is the first byte left out. For 61 C3 A9 and a limit of 2 that is the follower A9,
    // so cut drops to 1 and only 61 stays.
    size_t cut = maxBytes;
    // Step back over follower bytes so the cut lands before the lead of a split sequence.
    while (cut > 0 && isFollower(static_cast<unsigned char>(text[cut]))) --cut;
    return text.substr(0, cut);
}

std::string formEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

}  // namespace snstext
