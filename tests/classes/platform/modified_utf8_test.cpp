// Text for Java's string constructor: standard UTF-8 in, modified UTF-8 out.
#include <gtest/gtest.h>

#include <string>

#include "platform/ModifiedUtf8.h"

namespace {

TEST(ModifiedUtf8Test, EncodesWhatJavaReadsDifferentlyAndPassesTheRestThrough) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"\xC3\xBC\xE4\xB8\xAD", "\xC3\xBC\xE4\xB8\xAD"},    // two- and three-byte forms unchanged
        {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},    // U+1F600 as two surrogates
        {std::string("a\0b", 3), "a\xC0\x80\x62"},           // NUL never ends Java's text early
        {"\xFF", "\xEF\xBF\xBD"},                            // a stray byte
        {"\xC3", "\xEF\xBF\xBD"},                            // a cut-off sequence
        {"\xC0\xAF", "\xEF\xBF\xBD"},                        // an overlong form
        {"\xED\xA0\x80", "\xEF\xBF\xBD"},                    // an encoded surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD"},                // beyond U+10FFFF
        {"x\xE4\xB8\x79", "x\xEF\xBF\xBD\xEF\xBF\xBD\x79"},  // broken in the middle: decoding resumes
    };
    for (const Case& c : cases) EXPECT_EQ(platform::toModifiedUtf8(c.in), c.out) << c.in;
}

}  // namespace
