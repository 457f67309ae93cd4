// The README's scripted classic round, run as the README runs it: the steps it names are the ones
// the game shows (the death, the game-over screen, the restart), so the text stays true.
#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game_process.h"

namespace desktop_test {
namespace {

const rapidjson::Value* findNamed(const rapidjson::Value& node, const std::string& name) {
    if (node["name"].GetString() == name) return &node;
    for (const auto& child : node["children"].GetArray()) {
        if (const rapidjson::Value* hit = findNamed(child, name)) return hit;
    }
    return nullptr;
}

// A vine at the left wall ends the round at step 710, the game-over screen comes 2 s later,
// "reset.png" starts the next round.
TEST(ScriptedRound, TheReadmesRoundEndsOnAVineAndRestartsFromTheResetButton) {
    TempDir dir;
    std::string dump = dir.file("round.jsonl");
    std::string events = dir.file("events.jsonl");
    std::vector<std::string> args{"--headless",  "--frames",    "1100",        "--seed",        "1",    "--tap",
                                  "330",         "--tap",       "990:320,368", "--tap",         "1080", "--dump-scene",
                                  "709,829,830", "--dump-file", dump,          "--events-file", events};
    for (int f = 340; f <= 720; f += 20) args.insert(args.end(), {"--tap", std::to_string(f)});
    args.insert(args.end(), {"--data-dir", dir.file("data"), "--resources", WALLHOPPERS_RESOURCES_DIR});
    GameProcess run;
    run.outputDir = dir.path();
    run.args = args;
    ASSERT_EQ(run.run(), 0) << run.stderrText();

    std::vector<std::pair<int, std::string>> reports;  // (step, op) of every analytics report of the round
    std::string savedBest;
    for (const std::string& line : lines(readFile(events))) {
        rapidjson::Document event;
        event.Parse(line.c_str());
        ASSERT_FALSE(event.HasParseError()) << line;
        std::string kind = event["kind"].GetString();
        if (kind == "store" && event.HasMember("key") && std::string(event["key"].GetString()) == "YmVzdENvaW4x")
            savedBest = event["value"].GetString();  // "bestCoin1", Base64 like its value
        if (kind != "analytics") continue;
        std::string op = event["op"].GetString();
        if (op == "startLevel" || op == "failLevel" || (op == "event" && event["id"].IsString()))
            reports.emplace_back(event["frame"].GetInt(), op == "event" ? event["id"].GetString() : op);
    }
    std::vector<std::pair<int, std::string>> expected{
        {330, "startLevel"}, {710, "failLevel"}, {990, "commonreset"}, {1080, "startLevel"}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(savedBest, "MTI=") << "the round's 12 m, saved as the classic best when the run ends";

    auto dumps = lines(readFile(dump));
    ASSERT_EQ(dumps.size(), 3u);
    rapidjson::Document before, beforeEnd, end;
    before.Parse(dumps[0].c_str());
    beforeEnd.Parse(dumps[1].c_str());
    end.Parse(dumps[2].c_str());
    ASSERT_FALSE(before.HasParseError() || beforeEnd.HasParseError() || end.HasParseError());
    EXPECT_EQ(findNamed(beforeEnd["scene"], "mode3"), nullptr);
    EXPECT_NE(findNamed(end["scene"], "mode3"), nullptr) << "the game-over screen, 2 s after the death";

    // One step before the death the wall piece nearest to the bird is a vine ("tengman" frames).
    const rapidjson::Value* hello = findNamed(before["scene"], "Hello");
    ASSERT_NE(hello, nullptr);
    float birdX = 0, birdY = 0;
    for (const auto& child : (*hello)["children"].GetArray()) {
        std::string texture = child["texture"].IsString() ? child["texture"].GetString() : "";
        if (texture.rfind("skinani", 0) == 0 && texture.find("_1_7.png") == std::string::npos) {
            birdX = child["x"].GetFloat();
            birdY = child["y"].GetFloat();
        }
    }
    ASSERT_GT(birdY, 0.0f);
    float nearest = 1e9f;
    std::string nearestPiece;
    for (const auto& layer : (*hello)["children"].GetArray()) {
        for (const auto& piece : layer["children"].GetArray()) {
            if (std::string(piece["type"].GetString()) != "BlockF" || piece["children"].Empty()) continue;
            float dx = layer["x"].GetFloat() + piece["x"].GetFloat() - birdX;
            float dy = layer["y"].GetFloat() + piece["y"].GetFloat() - birdY;
            if (dx * dx + dy * dy < nearest) {
                nearest = dx * dx + dy * dy;
                nearestPiece = piece["children"][0]["texture"].GetString();
            }
        }
    }
    EXPECT_EQ(nearestPiece.rfind("tengman_", 0), 0u) << nearestPiece;
}

}  // namespace
}  // namespace desktop_test
