// CCrypto: the repeating-key XOR in memory and through the cache file, including scrambled zero
// bytes and the failure results of the file form.
#include "Classes/store/CCrypto.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"

namespace fs = std::filesystem;

namespace {

// Checks the XOR scrambler on single characters, on text in memory and on files read back by name.
// File tests scramble a buffer, write it with writeCache and read it through load, which frees the
// returned array by itself. The fixture makes its temporary directory a search path and records
// log lines, so a test can check both the result and what was reported. Zero bytes made by the
// scrambling are the main hazard, since text functions would stop at them.
class CCryptoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "wh-crypto-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        engine::FileUtils::reset();
        // Tests pass bare file names to load, which resolve through this path; the reset before it
        // clears paths left by earlier tests.
        engine::FileUtils::getInstance()->addSearchPath(dir_.string());
        engine::setLogToStderr(false);
        sink_ = engine::addLogSink([this](const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must be removed before the fixture is destroyed.
        engine::removeLogSink(sink_);
        engine::setLogToStderr(true);
        engine::FileUtils::reset();
        fs::remove_all(dir_);
    }

    // Writes every byte, as the leaderboard cache does after scrambling in place.
    void writeCache(const std::string& name, const std::string& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The file form of decode; the buffer is owned by the result.
    std::unique_ptr<char[]> load(const char* name, unsigned long* size) {
        return std::unique_ptr<char[]>(CCrypto::GetInstance()->decode(name, size, DES_KEY, DES_KEY_LEN));
    }

    fs::path dir_;
    std::vector<std::string> logs_;
    int sink_ = 0;
};

TEST_F(CCryptoTest, OnlyTheLowEightBitsOfAKeyCount) {
    CCrypto* crypto = CCrypto::GetInstance();
    EXPECT_EQ(crypto, CCrypto::GetInstance());
    // 0x101 is cut to 0x01 and, on the next line, -1 to 0xFF, so the sign and upper bits of an int
    // key have no effect.
    EXPECT_EQ(crypto->encodeChar('A', 0x101), 'A' ^ 0x01);
    EXPECT_EQ(crypto->encodeChar('A', -1), static_cast<char>('A' ^ 0xff));
    EXPECT_EQ(crypto->decodeChar(crypto->encodeChar('\x9c', 0x7f3), 0x7f3), '\x9c');
}

TEST_F(CCryptoTest, TheKeyRepeatsOverTheText) {
    const int key[] = {1, 2, 3, 4, 5};
    char text[] = "ABCDEFG";
    CCrypto::GetInstance()->encode(text, key, 5);
    // The first five letters are 0x41 to 0x45, and XOR with 1 to 5 turns each into 0x40, "@". The
    // key then starts again: F ^ 1 is G and G ^ 2 is E.
    EXPECT_STREQ(text, "@@@@@GE");
}

TEST_F(CCryptoTest, EncodingThenDecodingRestoresTextsOfEveryLength) {
    // Byte 4 equals its key byte: the text form must keep going past the 0 it produces.
    std::string source = "{\"uid\":1234}";
    source[4] = static_cast<char>(DES_KEY[4] & 0xff);
    // The lengths run from empty to the full twelve characters, so the text ends before, at and
    // after the byte that becomes zero.
    for (size_t length = 0; length <= source.size(); ++length) {
        SCOPED_TRACE(length);
        std::string original = source.substr(0, length);
        std::vector<char> text(original.begin(), original.end());
        text.push_back('\0');

        CCrypto::GetInstance()->encode(text.data(), DES_KEY, DES_KEY_LEN);
        for (size_t i = 0; i < length; ++i) EXPECT_NE(text[i], original[i]) << i;
        // Decoding takes the length explicitly, because from length 5 on the scrambled text has a
        // zero at index 4 that looks like its end.
        CCrypto::GetInstance()->decode(text.data(), length, DES_KEY, DES_KEY_LEN);
        EXPECT_EQ(std::string(text.data(), length), original);
        EXPECT_EQ(text[length], '\0');
    }
}

TEST_F(CCryptoTest, AByteEqualToItsKeyBecomesZeroAndSurvivesTheFile) {
    // Bytes 2 and 7 equal their key bytes; CR, LF and ^Z check that nothing is translated.
    std::string original = "ab";
    original += static_cast<char>(DES_KEY[2] & 0xff);
    original += "\r\n\x1a\xff";
    // Index 7 counts the two letters, the first special byte and the four control bytes before it;
    // the modulo keeps the key index right if the key is shorter.
    original += static_cast<char>(DES_KEY[7 % DES_KEY_LEN] & 0xff);
    original += "tail";
    std::vector<char> text(original.begin(), original.end());
    text.push_back('\0');

    CCrypto::GetInstance()->encode(text.data(), DES_KEY, DES_KEY_LEN);
    EXPECT_EQ(text[2], '\0');
    EXPECT_EQ(text[7], '\0');
    // The size comes from the original, since measuring the scrambled text would stop at index 2.
    writeCache("sns_user_db", std::string(text.data(), original.size()));

    unsigned long size = 12345;
    auto bytes = load("sns_user_db", &size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, original.size());
    EXPECT_EQ(std::string(bytes.get(), size), original);
    // The buffer is one byte longer than the reported size, so callers may treat it as a C string.
    EXPECT_EQ(bytes[size], '\0');
    EXPECT_TRUE(logs_.empty());
}

TEST_F(CCryptoTest, AnEmptyFileLoadsAsAnEmptyBuffer) {
    writeCache("empty", "");
    unsigned long size = 99;
    auto bytes = load("empty", &size);
    // An empty file is a success with size 0. Callers must tell it from a missing file by the
    // pointer, as the size is 0 in both cases.
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(bytes[0], '\0');
    EXPECT_TRUE(logs_.empty());
}

TEST_F(CCryptoTest, AMissingFileGivesNullAndALogLine) {
    unsigned long size = 99;
    EXPECT_EQ(load("no_such_file", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(logs_, std::vector<std::string>{"Get data from file(no_such_file) failed!"});
}

TEST_F(CCryptoTest, NullArgumentsAreRefused) {
    unsigned long size = 99;
    EXPECT_EQ(load(nullptr, &size), nullptr);
    // Refused arguments leave the size untouched, whereas a missing file sets it to 0.
    EXPECT_EQ(size, 99u);
    writeCache("present", "x");
    EXPECT_EQ(load("present", nullptr), nullptr);
    EXPECT_EQ(logs_, (std::vector<std::string>{"Invalid parameters.", "Invalid parameters."}));
}

}  // namespace
