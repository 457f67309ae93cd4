// CCrypto: the byte scrambler of the leaderboard cache file. Each byte is XORed with the low 8 bits
// of a short repeating key, so encoding twice gives the input back and decode is the same as encode.
#pragma once

#include <cstddef>

// The key of the cache file; only the low 8 bits of each value take part.
constexpr int DES_KEY_LEN = 5;
inline constexpr int DES_KEY[DES_KEY_LEN] = {0x5A, 0xC3, 0x17, 0x8E, 0x64};

class CCrypto {
public:
    static CCrypto* GetInstance();

    char encodeChar(char c, int k) const;
    char decodeChar(char c, int k) const;

    // In place over a NUL-terminated text; its length is taken before any byte changes. The result
    // may hold 0 bytes, so keep that length: it is no longer a C string.
    void encode(char* text, const int* key, int keyLength) const;
    void decode(char* text, const int* key, int keyLength) const;
    // In place over length bytes (for scrambled data, which may contain 0).
    void encode(char* data, size_t length, const int* key, int keyLength) const;
    void decode(char* data, size_t length, const int* key, int keyLength) const;

    // Reads a whole file (resolved through FileUtils, binary mode) and returns its bytes unscrambled
    // in a new[]'d buffer the caller delete[]s, with *size its byte count. The buffer carries one
    // extra 0 byte past *size so text can be parsed in place; an empty file gives a non-null buffer
    // and *size 0. A missing or unreadable file gives null, *size 0 and one log line.
    char* encode(const char* fileName, unsigned long* size, const int* key, int keyLength) const;
    char* decode(const char* fileName, unsigned long* size, const int* key, int keyLength) const;

private:
    CCrypto() = default;
};
