// The bounded reader refuses a text with a NUL byte anywhere: rapidjson alone would stop at it and
// take what came before, so "1\0" followed by any nesting would pass as the answer "1".
#include <gtest/gtest.h>

#include <string>

#include "engine/base/input_limits.h"
#include "net/BoundedJson.h"

namespace {

TEST(BoundedJson, ATextWithANulByteIsRefusedWherePlainTextIsTaken) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        bool taken;
    } cases[] = {
        {"{\"a\":1}"s, true},   {"6\0"s + std::string(100, '['), false}, {"{\"a\":1}\0"s, false}, {"\0"s, false},
        {"[\"a\0b\"]"s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12));
        EXPECT_EQ(boundedjson::check(c.text.data(), c.text.size(), engine::limits::kMaxAnswerBytes).ok(), c.taken);
        rapidjson::Document doc;
        EXPECT_EQ(boundedjson::parse(doc, c.text.data(), c.text.size(), engine::limits::kMaxAnswerBytes).ok(), c.taken);
        EXPECT_EQ(doc.IsNull(), !c.taken);
    }
    // An empty answer may come without a buffer at all.
    EXPECT_FALSE(boundedjson::check(nullptr, 0, engine::limits::kMaxAnswerBytes).ok());
}

}  // namespace
