// The scene dump and the events file stay valid JSON, with every text intact or, where it was not
// valid UTF-8, with U+FFFD in place of the bad bytes (log lines arrive already escaped).
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "desktop/event_recorder.h"
#include "desktop/scene_dump.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/node.h"

namespace {

// Quotes, a backslash, control characters, a stray continuation byte, a truncated sequence, an
// overlong slash and an encoded surrogate, around valid two- and four-byte characters.
const std::string kAwkward = "say \"hi\" \\ \n\t\x01\x1f \xc3\xa9 \x80 \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf0\x9f\x90\xa6";
const std::string kRepaired =
    "say \"hi\" \\ \n\t\x01\x1f \xc3\xa9 \xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd "
    "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd \xf0\x9f\x90\xa6";
// A log line is escaped before it reaches the events file: no control character, bad bytes as \xNN.
const std::string kLogged =
    "say \"hi\" \\ \\n\\t\\u0001\\u001F \xc3\xa9 \\x80 \\xE2\\x82 \\xC0\\xAF \\xED\\xA0\\x80 \xf0\x9f\x90\xa6";

void parseStrict(const std::string& json, rapidjson::Document& document) {
    document.Parse<rapidjson::kParseValidateEncodingFlag>(json.c_str());
    ASSERT_FALSE(document.HasParseError()) << rapidjson::GetParseError_En(document.GetParseError()) << " at "
                                           << document.GetErrorOffset() << " in " << json;
}

class JsonOutput : public ::testing::Test {
protected:
    void SetUp() override { engine::EngineContext::reset(); }
    void TearDown() override { engine::EngineContext::reset(); }
};

TEST_F(JsonOutput, ADumpCarriesAnyNodeNameAsValidJson) {
    engine::Node* parent = engine::Node::create();
    engine::Node* child = engine::Node::create();
    child->setName(kAwkward);
    parent->addChild(child);
    rapidjson::Document document;
    parseStrict(runner::dumpNode(parent), document);
    ASSERT_TRUE(document["children"].IsArray());
    EXPECT_EQ(std::string(document["children"][0]["name"].GetString()), kRepaired);
}

// Whole numbers stay whole and exact however large (a short float form would turn a tag of 1234567
// into 1.23457e+06); positions that are not finite are written as 0.
TEST_F(JsonOutput, ADumpWritesTagsAndOrdersExactlyAndOnlyFiniteNumbers) {
    engine::Node* node = engine::Node::create();
    node->setTag(1234567);
    node->setLocalZOrder(-2000001);
    node->setPosition(std::numeric_limits<float>::infinity(), std::nanf(""));
    rapidjson::Document document;
    parseStrict(runner::dumpNode(node), document);
    ASSERT_TRUE(document["tag"].IsInt());
    EXPECT_EQ(document["tag"].GetInt(), 1234567);
    ASSERT_TRUE(document["z"].IsInt());
    EXPECT_EQ(document["z"].GetInt(), -2000001);
    EXPECT_EQ(document["x"].GetDouble(), 0.0);
    EXPECT_EQ(document["y"].GetDouble(), 0.0);
}

TEST_F(JsonOutput, EventsAndLogLinesCarryAnyTextAsValidJson) {
    std::string path = ::testing::TempDir() + "wh_events_json_test.jsonl";
    {
        runner::EventRecorder recorder;
        ASSERT_TRUE(recorder.open(path));
        recorder.setFrame(7);
        engine::trace::emit("analytics", engine::trace::Fields().add("id", kAwkward).add(kAwkward.c_str(), 1));
        engine::setLogToStderr(false);
        engine::log("TEST: %s", kAwkward.c_str());
        engine::setLogToStderr(true);
    }
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 2u);

    rapidjson::Document event, logLine;
    parseStrict(lines[0], event);
    parseStrict(lines[1], logLine);
    EXPECT_EQ(event["frame"].GetUint64(), 7u);
    EXPECT_EQ(std::string(event["kind"].GetString()), "analytics");
    EXPECT_EQ(std::string(event["id"].GetString()), kRepaired);
    EXPECT_TRUE(event.HasMember(kRepaired.c_str())) << "the key is repaired the same way";
    EXPECT_EQ(std::string(logLine["kind"].GetString()), "log");
    EXPECT_EQ(std::string(logLine["text"].GetString()), "TEST: " + kLogged);
}

}  // namespace
