// Usage analytics: a scripted session reports each call at its moment and with its identifiers, and
// the desktop SDK's file keeps every report, flushed when the app leaves and rotated when full.
#include <rapidjson/document.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/LaunchHandler.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "game/HelloWorld.h"
#include "platform/FileAnalytics.h"
#include "support/game_harness.h"

namespace {

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each report as "op identifier...": the key, event id or level, and "-" for a null label or channel.
std::vector<std::string> reports(const std::string& path) {
    std::vector<std::string> out;
    for (const std::string& line : readLines(path)) {
        rapidjson::Document report;
        report.Parse(line.c_str());
        EXPECT_FALSE(report.HasParseError()) << line;
        if (report.HasParseError()) continue;
        EXPECT_TRUE(report.HasMember("t") && report["t"].IsInt64()) << line;
        std::string text = report["op"].GetString();
        for (const char* key : {"appKey", "id", "level"}) {
            if (report.HasMember(key)) text += std::string(" ") + report[key].GetString();
        }
        for (const char* key : {"channel", "label"}) {
            if (report.HasMember(key)) text += report[key].IsNull() ? " -" : std::string(" ") + report[key].GetString();
        }
        out.push_back(text);
    }
    return out;
}

class AnalyticsTest : public harness::GameHarness {
protected:
    std::string file() const { return dataDir() + FileAnalytics::kFileName; }

    HelloWorld* game() const {
        engine::Scene* scene = runningScene();
        return scene ? dynamic_cast<HelloWorld*>(scene->getChildByName("Hello")) : nullptr;
    }

    // Taps the centre of the first node with `tag` under `root`, where the screen shows it.
    void tapTag(engine::Node* root, int tag) {
        engine::Node* node = findByTag(root, tag);
        ASSERT_NE(node, nullptr) << "no node with tag " << tag;
        engine::Size size = node->getContentSize();
        tap(node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
    }

    template <class F>
    bool stepUntil(F done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
};

// A scripted session from launch: sound off and on again on the title (advance only), then a round
// of the mode: its preparation screen, the start, one tap and no more (the rising view leaves the
// bird behind), the game-over's restart, and the app leaving.
struct Session {
    const char* name;
    int menuTag, startTag;
    bool music;
    std::vector<std::string> expected;
};

class AnalyticsSessionTest : public AnalyticsTest, public ::testing::WithParamInterface<Session> {};

TEST_P(AnalyticsSessionTest, ReportsEveryCallInOrderWithItsIdentifiers) {
    const Session& session = GetParam();
    AnalyticsSdk::setInstance(std::make_unique<FileAnalytics>(file()));
    LaunchHandler handler;
    ASSERT_TRUE(handler.onLaunched());
    ASSERT_TRUE(stepUntil([&] { return game() && game()->isReady; }, 900));

    if (session.music) {
        tapTag(game()->rightPanel, 6);
        step(5);
        tapTag(game()->rightPanel, 6);
        step(5);
    }
    tapTag(game()->leftPanel, session.menuTag);
    ASSERT_TRUE(stepUntil([&] { return findByTag(game()->overlay, session.startTag) != nullptr; }, 120));
    step(60);
    tapTag(game()->overlay, session.startTag);
    step(30);
    tapCentre();  // the round may wait for its first tap
    ASSERT_TRUE(stepUntil([&] { return game()->isOver; }, 1800));
    ASSERT_TRUE(stepUntil([&] { return findByTag(game()->overlay, 13) != nullptr; }, 300));
    step(60);
    tapTag(game()->overlay, 13);
    step(30);
    handler.onEnterBackground();

    // Flushed when the app left: the file is complete while the SDK still runs.
    EXPECT_EQ(reports(file()), session.expected);
    AnalyticsSdk::setInstance(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, AnalyticsSessionTest,
                         ::testing::Values(Session{"advance",
                                                   2,
                                                   15,
                                                   true,
                                                   {"start c0ffd1a4b9e27735d80a6f42 -", "event musicbtn -",
                                                    "event musicbtn -", "event advancebtn -", "startLevel advance",
                                                    "failLevel advance", "event advancereset -", "background"}},
                                           Session{"exploration",
                                                   1,
                                                   12,
                                                   false,
                                                   {"start c0ffd1a4b9e27735d80a6f42 -", "event explorationbtn -",
                                                    "startLevel exploration", "failLevel exploration",
                                                    "event explorationreset -", "background"}}),
                         [](const ::testing::TestParamInfo<Session>& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, TheFileRotatesWhenFullAndKeepsTheNewestReports) {
    {
        FileAnalytics sdk(file(), 400);
        for (int i = 0; i < 12; ++i) sdk.event(("e" + std::to_string(i)).c_str(), i % 2 ? "label" : nullptr);
    }  // the SDK's end writes what is queued
    std::vector<std::string> previous = reports(file() + ".1");
    std::vector<std::string> current = reports(file());
    ASSERT_FALSE(previous.empty());
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), "event e11 label");
    // Nothing lost across the rotation: the previous file ends where the current one starts.
    std::string lastOld = previous.back();
    std::string firstNew = current.front();
    int oldIndex = std::stoi(lastOld.substr(7));
    int newIndex = std::stoi(firstNew.substr(7));
    EXPECT_EQ(newIndex, oldIndex + 1);
    std::ifstream in(file(), std::ios::ate);
    EXPECT_LE(static_cast<long>(in.tellg()), 400);
}

TEST_F(AnalyticsTest, AnUnwritableFileIsLoggedOnceAndTheGameGoesOn) {
    int lines = 0;
    int sink = engine::addLogSink(
        [&lines](const std::string& line) { lines += line.find("ANALYTICS: cannot write") != std::string::npos; });
    {
        FileAnalytics sdk(dataDir() + "no/such/dir/" + FileAnalytics::kFileName);
        sdk.event("a", nullptr);
        sdk.flush();
        sdk.event("b", nullptr);
        sdk.startLevel("common");
        sdk.flush();
    }
    engine::removeLogSink(sink);
    EXPECT_EQ(lines, 1);
}

// The data directory made again (or given up): the reports queued before the move are in the old
// file, those after it in the new one, none lost or doubled.
TEST_F(AnalyticsTest, AfterAMoveTheReportsGoToTheNewFile) {
    std::string moved = dataDir() + "moved.jsonl";
    {
        FileAnalytics sdk(file());
        sdk.event("before", nullptr);
        sdk.flush();
        sdk.moveTo(moved);
        sdk.event("after", nullptr);
    }
    EXPECT_EQ(reports(file()), std::vector<std::string>{"event before -"});
    EXPECT_EQ(reports(moved), std::vector<std::string>{"event after -"});
}

}  // namespace
