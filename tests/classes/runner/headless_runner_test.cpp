// The headless runner end to end: options, the scene dumps, the events file and the save at the end,
// on the real launch timeline.
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "desktop/headless_run.h"
#include "desktop/options.h"
#include "app/Settings.h"
#include "support/http_test_server.h"
#include "engine/scene/director.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error. Callers notice a dump that was
// never written through their check of the line count, and missing events through flags that stay
// false.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Searches depth first, testing the node before its children, so the first match in drawn-out tree
// order wins and null means no match. Each node visited must have a string "name" and an array
// "children". The result points into the parsed document and is valid only while that document
// lives.
const rapidjson::Value* findNamed(const rapidjson::Value& node, const std::string& name) {
    if (node["name"].GetString() == name) return &node;
    for (const auto& child : node["children"].GetArray()) {
        if (const rapidjson::Value* hit = findNamed(child, name)) return hit;
    }
    return nullptr;
}

class HeadlessRunnerTest : public harness::GameHarness {
protected:
    // Takes the arguments by value because argv needs writable character pointers. These point
    // into the strings of args, so args must not change while argv is in use. A failed parse is
    // reported without stopping the test, and the options are still returned.
    runner::Options parse(std::vector<std::string> args) {
        std::vector<char*> argv{const_cast<char*>("wallhoppers")};
        for (auto& arg : args) argv.push_back(arg.data());
        runner::Options options;
        std::string error;
        EXPECT_TRUE(runner::parseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error)) << error;
        return options;
    }
};

// Each row is parsed from fresh options and must fail with a message containing the row's
// fragment, so wording around the fragment may change freely.
TEST_F(HeadlessRunnerTest, BadFlagsAreRejectedInOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Several rows sit just past a boundary: 1e40 is a number but exceeds the largest float (about
    // 3.4e38), twenty nines exceed 64 bits, and a drag from 5 to 5 fails because its end must be
    // later than its start. In the 700,720 row only 720 is named, as a dump at the last step is
    // allowed. The final drag is well formed and is refused solely for lacking --headless.
    const Case cases[] = {{{"--frames", "ten"}, "--frames wants a whole number"},
                          {{"--tap", "5:1"}, "--tap wants F or F:X,Y"},
                          {{"--tap", "0"}, "a step F from 1"},
                          {{"--tap", "5:nan,inf"}, "--tap wants F or F:X,Y"},
                          {{"--tap", "5:1e40,3"}, "--tap wants F or F:X,Y"},
                          {{"--frames", "99999999999999999999"}, "--frames 99999999999999999999 is too large"},
                          {{"--seed", "-1"}, "--seed wants a whole number"},
                          {{"--data-dir", ""}, "--data-dir wants a directory"},
                          {{"--dump-scene", "1,,2"}, "--dump-scene wants steps"},
                          {{"--dump-scene", "0,5"}, "steps (from 1)"},
                          {{"--headless", "--frames", "700", "--dump-scene", "700,720"},
                           "--dump-scene step 720 comes after the last step (--frames 700)"},
                          {{"--headless", "--record", "r", "--frames", "5184001"}, "--record holds at most 5184000"},
                          {{"--window", "10x10"}, "--window wants WxH"},
                          {{"--frames"}, "--frames needs a value"},
                          {{"--bogus"}, "unknown option '--bogus'"},
                          {{"--report-url", "ftp://x"}, "--report-url wants an http:// or https:// URL"},
                          {{"--tap", "5", "--events-file", "e.jsonl"}, "need --headless"},
                          {{"--drag", "5:1,2:5:3,4"}, "F2 after F1"},
                          {{"--drag", "0:1,2:5:3,4"}, "--drag wants F1:X1,Y1:F2:X2,Y2"},
                          {{"--drag", "5:1,2:9"}, "--drag wants"},
                          {{"--drag", "5:1:9:3,4"}, "--drag wants"},
                          {{"--drag", "5:1,2:9:3,4:7"}, "--drag wants"},
                          {{"--drag", "5:1,2:9:3,4"}, "need --headless"}};
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        std::vector<char*> argv{const_cast<char*>("wallhoppers")};
        for (auto& arg : args) argv.push_back(arg.data());
        runner::Options options;
        std::string error;
        EXPECT_FALSE(runner::parseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A repeated --tap adds to the list in the order given, while dump steps land in a sorted set,
    // so "3,1" reads back as 1 and 3. A tap without coordinates is marked as centred.
    runner::Options ok = parse({"--headless", "--tap", "12", "--tap", "30:100.5,200", "--dump-scene", "3,1"});
    ASSERT_EQ(ok.taps.size(), 2u);
    EXPECT_TRUE(ok.taps[0].atCentre);
    EXPECT_FLOAT_EQ(ok.taps[1].x, 100.5f);
    EXPECT_EQ(ok.dumpFrames, (std::set<uint64_t>{1, 3}));
    // Drag coordinates may be fractional or negative, so a finger can leave the frame at the left:
    // here it ends at x = -20.
    runner::Options drag = parse({"--headless", "--drag", "10:320,518.5:40:-20,500"});
    ASSERT_EQ(drag.drags.size(), 1u);
    EXPECT_EQ(drag.drags[0].from, 10u);
    EXPECT_EQ(drag.drags[0].to, 40u);
    EXPECT_FLOAT_EQ(drag.drags[0].y1, 518.5f);
    EXPECT_FLOAT_EQ(drag.drags[0].x2, -20);
}

// A scripted visit to the shop: the shop button, a drag of two cells across 30 steps, confirm.
TEST_F(HeadlessRunnerTest, AScriptedDragInTheShopChoosesTheSkinTheBirdThenWears) {
    std::string dump = dataDir() + "shop.jsonl";
    // The game scene is up from step 276 and its menu settled by 600; the shop button is at
    // (545, 557.6), confirm at (320, 318) in the default 600 x 900 frame.
    runner::Options options =
        parse({"--headless", "--frames", "760", "--tap", "600:545,557.6", "--drag", "620:320,700:650:40,700", "--tap",
               "700:320,318", "--dump-scene", "649,720", "--dump-file", dump});
    // The drag goes from x = 320 to 40, 280 points to the left, which is two cells of 140. The
    // first dump, at 649, falls one step before the release at 650; the second, at 720, leaves
    // twenty steps after the confirming tap at 700.
    ASSERT_EQ(runner::runHeadless(options), 0);
    auto dumps = readLines(dump);
    ASSERT_EQ(dumps.size(), 2u);
    rapidjson::Document during, after;
    during.Parse(dumps[0].c_str());
    after.Parse(dumps[1].c_str());
    ASSERT_FALSE(during.HasParseError() || after.HasParseError());

    // While the finger is still down the shop already names the skin under the centre line.
    std::vector<std::string> texts;
    // A std::function rather than a plain auto lambda, because the body calls itself through the
    // captured name.
    std::function<void(const rapidjson::Value&)> collect = [&](const rapidjson::Value& node) {
        // The type is tested first because a node's "text" need not be a string, and rapidjson's
        // GetString requires one.
        if (node["text"].IsString()) texts.push_back(node["text"].GetString());
        for (const auto& child : node["children"].GetArray()) collect(child);
    };
    collect(during["scene"]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Black Dragon"), texts.end());
    // The shop counts from 1, so "3/21" is the skin stored below as index 2.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "3/21"), texts.end());

    const rapidjson::Value* hello = findNamed(after["scene"], "Hello");
    ASSERT_NE(hello, nullptr);
    bool birdInSkin2 = false;
    // Only direct children of the node are examined. Either of two textures counts as the new
    // skin, so the result does not hang on which one is showing at step 720.
    for (const auto& child : (*hello)["children"].GetArray()) {
        std::string texture = child["texture"].IsString() ? child["texture"].GetString() : "";
        birdInSkin2 = birdInSkin2 || texture == "skinani2_1_9.png" || texture == "skinani2_1_10.png";
    }
    EXPECT_TRUE(birdInSkin2);
    EXPECT_EQ(storedValue("skinIndex"), "2");
}

TEST_F(HeadlessRunnerTest, DumpsAndEventsFollowTheLaunchAndEndWithTheSave) {
    std::string dump = dataDir() + "scene.jsonl";
    std::string events = dataDir() + "events.jsonl";
    runner::Options options =
        parse({"--headless", "--frames", "400", "--dump-scene", "1,399", "--dump-file", dump, "--events-file", events});
    ASSERT_EQ(runner::runHeadless(options), 0);

    auto dumps = readLines(dump);
    ASSERT_EQ(dumps.size(), 2u);
    rapidjson::Document first, last;
    first.Parse(dumps[0].c_str());
    last.Parse(dumps[1].c_str());
    ASSERT_FALSE(first.HasParseError());
    ASSERT_FALSE(last.HasParseError());
    EXPECT_EQ(first["frame"].GetInt(), 1);
    // Time in a dump follows the step count, not the wall clock: 399 steps at 60 per second are
    // 6.65 seconds.
    EXPECT_NEAR(last["t"].GetDouble(), 399 / 60.0, 1e-6);
    for (const char* key :
         {"type",   "name", "tag", "x",       "y",       "z",     "gz",      "sx",   "sy",      "rot",
          "anchor", "w",    "h",   "visible", "opacity", "color", "texture", "text", "actions", "children"}) {
        EXPECT_TRUE(last["scene"].HasMember(key)) << key;
    }
    const rapidjson::Value* hello = findNamed(last["scene"], "Hello");
    ASSERT_NE(hello, nullptr);
    // The search starts at the node found above, so a node of this name elsewhere in the scene
    // would not satisfy it.
    EXPECT_NE(findNamed(*hello, "edge21"), nullptr);

    bool preload = false, music = false, flush = false;
    // Starting at -1 lets the first event carry any frame from 0. Later ones may repeat a frame
    // but never go back.
    int lastFrame = -1;
    for (const std::string& line : readLines(events)) {
        rapidjson::Document event;
        event.Parse(line.c_str());
        ASSERT_FALSE(event.HasParseError()) << line;
        // Checked before the reads below, since indexing a rapidjson object by a missing key is an
        // assertion failure rather than an empty value.
        ASSERT_TRUE(event.HasMember("frame") && event.HasMember("kind"));
        EXPECT_GE(event["frame"].GetInt(), lastFrame);
        lastFrame = event["frame"].GetInt();
        std::string kind = event["kind"].GetString();
        // The kind is compared first, so "op" is read only from events of a kind expected to have
        // it.
        if (kind == "sound" && std::string(event["op"].GetString()) == "preload") preload = true;
        if (kind == "music" && std::string(event["op"].GetString()) == "play") music = true;
        if (kind == "store" && std::string(event["op"].GetString()) == "flush") {
            flush = true;
            // Applies to every flush in the file, so one written in the middle of the run would
            // fail here as well as one missing at the end.
            EXPECT_EQ(event["frame"].GetInt(), 400);
        }
    }
    EXPECT_TRUE(preload);
    EXPECT_TRUE(music);
    EXPECT_TRUE(flush);
    EXPECT_EQ(storedValue("bestCoin1"), "0");
}

// The parent directories do not exist, so the image cannot be created. The run must report this
// with status 1, yet the stored coin total shows that the closing save was not skipped.
TEST_F(HeadlessRunnerTest, AScreenshotThatCannotBeWrittenFailsTheRunButTheSaveStillHappens) {
    runner::Options options = parse({"--headless", "--frames", "5", "--screenshot", dataDir() + "no/such/dir/x.png"});
    EXPECT_EQ(runner::runHeadless(options), 1);
    EXPECT_EQ(storedValue("totalCoin"), "0");
}

TEST_F(HeadlessRunnerTest, TheSameSeedAndTapsGiveTheSameFrames) {
    auto run = [&](const std::string& name) {
        // The second run must not inherit the scene or the step count of the first, or its dumps
        // would differ for reasons unrelated to seed and taps.
        engine::Director::reset();
        // Both runs start from the same stored state: the first one's coins and best distance are
        // saved when it ends.
        ConfigureReader::setIntForKey(0, "totalCoin");
        ConfigureReader::setIntForKey(0, "bestCoin1");
        // Has to follow the two writes above, so that the reader takes up the zeros instead of
        // keeping what the previous run left in memory.
        ConfigureReader::getInstance()->reload();
        srand48(99);  // the death's shake draws from the C generator; a new process starts it afresh
        std::string dump = dataDir() + name;
        std::vector<std::string> args{"--headless",  "--frames",    "700", "--seed", "99", "--dump-scene",
                                      "450,600,699", "--dump-file", dump,  "--tap",  "330"};
        // Adds taps at 340, 363 and so on to 685, sixteen in all after the one at 330, so input
        // continues through all three dumps.
        for (int f = 340; f < 700; f += 23) args.insert(args.end(), {"--tap", std::to_string(f)});
        EXPECT_EQ(runner::runHeadless(parse(args)), 0);
        return readLines(dump);
    };
    std::vector<std::string> first = run("a.jsonl");
    std::vector<std::string> second = run("b.jsonl");
    ASSERT_EQ(first.size(), 3u);
    // Compares the dumps as raw text, so a difference in any written field of any node counts.
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], first[2]);  // the round moved on between the dumps
}

}  // namespace

TEST_F(HeadlessRunnerTest, AReportSentAtLaunchIsDeliveredAndLoggedBeforeTheSave) {
    harness::HttpTestServer server;
    std::string events = dataDir() + "events.jsonl";
    ASSERT_EQ(runner::runHeadless(parse(
                  {"--headless", "--frames", "300", "--report-url", server.baseUrl() + "/", "--events-file", events})),
              0);
    auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/services/uploadimei.action");
    EXPECT_EQ(received[0].body, "imei=&ptcode=20181107KPZA&phoneType=2&clcode=1002");
    // The answer's line comes before the background save's flush, and no error is logged.
    int answered = -1, flushed = -1, index = 0;
    for (const std::string& line : readLines(events)) {
        if (line.find("device report request finished (code 200)") != std::string::npos) answered = index;
        // Matches raw text, so it relies on "kind" being written directly before "op".
        if (line.find("\"kind\":\"store\",\"op\":\"flush\"") != std::string::npos) flushed = index;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
        ++index;
    }
    // Needed besides the order check: with no answer at all, answered would stay -1 and any flush
    // would pass as later.
    EXPECT_GE(answered, 0);
    EXPECT_GT(flushed, answered);
    EXPECT_EQ(settings::reportBaseUrl(), "") << "the flag holds for its run only";
}

// A launch without the flag is a normal case: the log mentions the absent server, but not as an
// error.
TEST_F(HeadlessRunnerTest, WithoutAReportUrlNothingIsSentAndNoErrorIsLogged) {
    ASSERT_EQ(runner::runHeadless(parse({"--headless", "--frames", "300"})), 0);
    EXPECT_TRUE(logged("no report server is configured"));
    EXPECT_FALSE(logged("ERROR"));
}

TEST_F(HeadlessRunnerTest, RealtimeRunsTheStepsAtSixtyPerSecond) {
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runner::runHeadless(parse({"--headless", "--frames", "30", "--realtime"})), 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Only a lower bound, 30 / 60 = 0.5 seconds, so a slow machine still passes while a run that
    // ignores --realtime and finishes sooner fails.
    EXPECT_GE(seconds, 0.5) << "30 steps take at least half a second";
}
