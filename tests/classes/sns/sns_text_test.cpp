// The user-name clean-up, cutting at a character boundary and form encoding of request values.
#include "sns/SNSText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SnsTextTest, ConvertUtf8DropsOnlyTheBytesOfBrokenSequences) {
    struct Case {
        const char* what;
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ASCII", "Ann", "Ann"},
        {"two- and three-byte sequences", "Jos\xC3\xA9 \xE4\xB8\xAD", "Jos\xC3\xA9 \xE4\xB8\xAD"},
        {"a lead without its follower", "\x41\xC3\x28\x42", "\x41\x28\x42"},
        {"a four-byte sequence (emoji)", "hi \xF0\x9F\x98\x80", "hi \xF0\x9F\x98\x80"},
        {"a sequence cut off by the end", "Bo\xE4\xB8", "Bo"},
        {"a two-byte lead cut off by the end", "A\xC3", "A"},
        {"stray followers", "\x80Z\xBF\xBF", "Z"},
        {"bytes that can never lead",
         "a\xFE"
         "b\xFF",
         "ab"},
        {"an emoji beside a broken lead", "\xF0\x9F\x98\x80\xC3x", "\xF0\x9F\x98\x80x"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        std::string dst = "old";
        snstext::convertUtf8(dst, c.in.c_str());
        EXPECT_EQ(dst, c.out) << c.what;
    }
    std::string dst = "old";
    snstext::convertUtf8(dst, nullptr);
    EXPECT_EQ(dst, "");
}

TEST(SnsTextTest, CheckUtfBytesSaysWhereItStopped) {
    const char* where = "unset";
    EXPECT_EQ(snstext::checkUtfBytes("Jos\xC3\xA9", &where), 0);
    EXPECT_EQ(where, nullptr);
    EXPECT_EQ(snstext::checkUtfBytes("A\xC3\x28", &where), 0x28);
    EXPECT_STREQ(where, "continuation");
    EXPECT_EQ(snstext::checkUtfBytes("A\xBF", &where), 0xBF);
    EXPECT_STREQ(where, "start");
    EXPECT_EQ(snstext::checkUtfBytes("\xF0\x9F\x98\x80", &where), 0xF0);
    EXPECT_STREQ(where, "start");
    // A sequence cut by the end is a fault too, though the byte it stops at is the terminator.
    EXPECT_EQ(snstext::checkUtfBytes("A\xE4\xB8", &where), 0);
    EXPECT_STREQ(where, "continuation");
}

TEST(SnsTextTest, ANameIsCutAtACharacterBoundary) {
    EXPECT_EQ(snstext::cutAtCharBoundary("abcdefghijklmnopqrst", 15), "abcdefghijklmno");
    EXPECT_EQ(snstext::cutAtCharBoundary("short", 15), "short");
    // 14 ASCII bytes then a two-byte letter: byte 15 would split it, so it goes whole.
    EXPECT_EQ(snstext::cutAtCharBoundary("abcdefghijklmn\xC3\xA9", 15), "abcdefghijklmn");
    // Five three-byte characters fit exactly into 15 bytes; a sixth does not.
    std::string han = "\xE4\xB8\xAD";
    EXPECT_EQ(snstext::cutAtCharBoundary(han + han + han + han + han + han, 15), han + han + han + han + han);
    EXPECT_EQ(snstext::cutAtCharBoundary("abcdefghijklm\xF0\x9F\x98\x80", 15), "abcdefghijklm");
    std::string cut;
    snstext::convertUtf8(cut, snstext::cutAtCharBoundary("abcdefghijkl\xF0\x9F\x98\x80xyz", 15).c_str());
    EXPECT_EQ(cut, "abcdefghijkl");  // what is kept stays well-formed
}

TEST(SnsTextTest, FormEncodingKeepsAValueFromAddingParameters) {
    EXPECT_EQ(snstext::formEncode("Ann"), "Ann");
    EXPECT_EQ(snstext::formEncode("a-_.~Z09"), "a-_.~Z09");
    EXPECT_EQ(snstext::formEncode("Ann B&uuid=1"), "Ann+B%26uuid%3D1");
    EXPECT_EQ(snstext::formEncode("a+b@c.de%"), "a%2Bb%40c.de%25");
    EXPECT_EQ(snstext::formEncode("\xC3\xA9\n"), "%C3%A9%0A");
    EXPECT_EQ(snstext::formEncode(""), "");
}

}  // namespace
