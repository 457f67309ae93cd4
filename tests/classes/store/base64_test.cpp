// The settings store's Base64: standard vectors both ways and the decoder's stopping rules.
#include "Classes/store/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the encoder and decoder against each other and against known texts, then feeds the
// decoder broken input. This wrapper adapts a string to the encoder's pointer and length, so zero
// bytes are encoded like others.
std::string encode(const std::string& bytes) {
    return peluSaveData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(Base64Test, MatchesTheStandardVectorsBothWays) {
    // The bytes FB FF split into 62, 63 and 60, which reaches the last two symbols, "+" and "/".
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"totalCoin", "dG90YWxDb2lu"},
        {std::string("\xfb\xff", 2), "+/8="},
        {std::string("\0\0\0", 3), "AAAA"},
    };
    for (auto& [bytes, text] : vectors) {
        EXPECT_EQ(encode(bytes), text) << text;
        EXPECT_EQ(peluParseData(text), bytes) << text;
    }
}

TEST(Base64Test, EveryByteValueRoundTripsAtEveryTailLength) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // These lengths leave 1, 2, 0 and 1 bytes after the full groups of three; 253 bytes give 255 /
    // 3 * 4 = 340 characters.
    for (size_t length : {size_t(253), size_t(254), size_t(255), size_t(256)}) {
        std::string bytes = all.substr(all.size() - length);
        std::string text = encode(bytes);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(peluParseData(text), bytes) << length;
    }
}

TEST(Base64Test, DecodingStopsAtPaddingOrAForeignCharacter) {
    // Stopping is not an error: what was decoded before the stop is returned, including a partial
    // group, as "Zm8=" shows.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Zm9v!YmFy", "foo"},
        {"Zm9v YmFy", "foo"},
        {"Zm9v\nYmFy", "foo"},
        {"Zm8=Zm9v", "fo"},
        {"=Zm9v", ""},
        {"Zm9v-_Fy", "foo"},  // the URL-safe alphabet is foreign here
        {std::string("Zm9v\0YmFy", 9), "foo"},
        {"Zm9vYm\xc3\xa9", "foob"},
    };
    for (auto& [text, bytes] : cases) EXPECT_EQ(peluParseData(text), bytes) << text;
}

TEST(Base64Test, APartialLastGroupGivesOneByteLessThanItsCharacters) {
    // Each character carries six bits and leftover bits are dropped: five characters hold 30 bits,
    // so three bytes come out.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Z", ""}, {"Zm", "f"}, {"Zm9", "fo"}, {"Zm9vY", "foo"}, {"Zm9vYm", "foob"}, {"Zm9vYmE", "fooba"},
    };
    for (auto& [text, bytes] : cases) EXPECT_EQ(peluParseData(text), bytes) << text;
}

// The length of 4 must not lead to a read through the null pointer.
TEST(Base64Test, ANullBufferEncodesAsEmpty) { EXPECT_EQ(peluSaveData(nullptr, 4), ""); }

}  // namespace
