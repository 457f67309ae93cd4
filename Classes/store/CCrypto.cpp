// CCrypto: XOR with a repeating key, in memory and over whole files.
#include "Classes/store/CCrypto.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"

// Scrambles bytes by XOR with a repeating key, for buffers in memory and for whole files. Every
// variant ends in the overload that takes data and a length, and each decode forwards to its
// encode, since a second pass with the same key undoes the first. The one shared instance holds no
// data.
CCrypto* CCrypto::GetInstance() {
    static CCrypto instance;
    return &instance;
}

// With k = 0x120 only 0x20 takes part: 0x41 becomes 0x61, and a second pass gives 0x41 again.
char CCrypto::encodeChar(char c, int k) const { return static_cast<char>(c ^ (k & 0xff)); }

char CCrypto::decodeChar(char c, int k) const { return encodeChar(c, k); }

void CCrypto::encode(char* text, const int* key, int keyLength) const {
    if (!text) {
        engine::log("Invalid parameters.");
        return;
    }
    encode(text, std::strlen(text), key, keyLength);
}

void CCrypto::decode(char* text, const int* key, int keyLength) const { encode(text, key, keyLength); }

void CCrypto::encode(char* data, size_t length, const int* key, int keyLength) const {
    if (!data || !key || keyLength <= 0) {
        engine::log("Invalid parameters.");
        return;
    }
    // The key position restarts at 0 on each call, so data handled in pieces matches a single pass
    // only if every piece but the last is a multiple of keyLength long.
    for (size_t i = 0; i < length; ++i) data[i] = encodeChar(data[i], key[i % size_t(keyLength)]);
}

void CCrypto::decode(char* data, size_t length, const int* key, int keyLength) const {
    encode(data, length, key, keyLength);
}

char* CCrypto::encode(const char* fileName, unsigned long* size, const int* key, int keyLength) const {
    if (!fileName || !size || !key || keyLength <= 0) {
        engine::log("Invalid parameters.");
        return nullptr;
    }
    *size = 0;
    char* buffer = nullptr;
    std::string path = engine::FileUtils::getInstance()->fullPathForFilename(fileName);
    // Binary mode: every byte must come back exactly as written.
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file) {
        long length = -1;
        if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
        if (length >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            buffer = new char[size_t(length) + 1];
            // An empty file passes, as 0 bytes read equals length 0. On a short read the buffer is
            // freed and *size stays 0, so the caller never gets partial data.
            if (std::fread(buffer, 1, size_t(length), file) == size_t(length)) {
                encode(buffer, size_t(length), key, keyLength);
                buffer[length] = '\0';
                *size = static_cast<unsigned long>(length);
            } else {
                delete[] buffer;
                buffer = nullptr;
            }
        }
        std::fclose(file);
    }
    if (!buffer) engine::log("Get data from file(%s) failed!", fileName);
    return buffer;
}

char* CCrypto::decode(const char* fileName, unsigned long* size, const int* key, int keyLength) const {
    return encode(fileName, size, key, keyLength);
}
