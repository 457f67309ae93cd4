// Base64 encoder and forgiving decoder of the settings store.
#include "Classes/store/Base64.h"

namespace {

// Packs bytes into 6-bit characters and back, three bytes to four characters, by shifting them
// through one integer group. The encoder looks characters up in this table and the decoder
// reverses it by ranges in sextet, so the two must agree on the order.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 for anything outside the alphabet, '=' included.
int sextet(unsigned char ch) {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
}

}  // namespace

std::string peluSaveData(const unsigned char* bytes, size_t length) {
    std::string out;
    if (!bytes) return out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 3 <= length because length - 3 would wrap around for inputs shorter than
    // three bytes.
    for (; i + 3 <= length; i += 3) {
        unsigned group = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2];
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += kAlphabet[group >> 6 & 63];
        out += kAlphabet[group & 63];
    }
    size_t rest = length - i;
    if (rest > 0) {
        // Missing bytes count as zero bits. The bytes 48 69 give the group 0x486900, whose first
        // three sextets 18, 6 and 36 become "SGk", and one '=' fills up.
        unsigned group = unsigned(bytes[i]) << 16 | (rest == 2 ? unsigned(bytes[i + 1]) << 8 : 0u);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string peluParseData(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned group = 0;
    int count = 0;
    for (unsigned char ch : text) {
        int value = sextet(ch);
        if (value < 0) break;
        group = group << 6 | unsigned(value);
        if (++count == 4) {
            out += char(group >> 16 & 0xff);
            out += char(group >> 8 & 0xff);
            out += char(group & 0xff);
            group = 0;
            count = 0;
        }
    }
    // A partial group of n characters carries n - 1 whole bytes; one character carries none.
    if (count == 2) {
        // Two characters hold 12 bits, of which the low 4 are filler; three hold 18 with 2 filler
        // bits, so "SGk" gives 0x121A4 and the shifts by 10 and 2 return 48 and 69.
        out += char(group >> 4 & 0xff);
    } else if (count == 3) {
        out += char(group >> 10 & 0xff);
        out += char(group >> 2 & 0xff);
    }
    return out;
}
