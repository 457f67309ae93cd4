// The "asset" trace events the loaders send: one for each file a loader opens and each name it
// cannot find, none for what its cache already holds (the list of used files is built from them).
#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/audio/recording_audio_engine.h"
#include "engine/base/ref.h"
#include "engine/base/trace.h"
#include "engine/res/bmfont.h"
#include "engine/res/file_utils.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/res/texture_cache.h"
#include "res_test_env.h"

using namespace engine;

namespace {

using Report = std::pair<std::string, std::string>;  // the name asked for, the file ("" for none)

// Fixture that turns each "asset" trace event into a (name, path) pair in `reports`, in arrival
// order, so a test can compare the whole sequence at once. The loaders work on process-wide
// singletons, so SetUp and TearDown bracket each test with resets; a cache entry left behind would
// suppress the report the next test expects.
class AssetReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::reset();
        // Two search paths: the fixtures folder for the checked-in files, and the scratch
        // directory for files a test writes itself.
        FileUtils::getInstance()->addSearchPath(res_test::fixturesDir());
        FileUtils::getInstance()->addSearchPath(dir.path());
        listener = trace::addListener([this](const std::string& kind, const trace::Fields& fields) {
            if (kind != "asset") return;
            rapidjson::Document event;
            // `body()` gives the members without the enclosing braces, so they are added here to
            // make a JSON object that can be parsed.
            event.Parse(("{" + fields.body() + "}").c_str());
            ASSERT_FALSE(event.HasParseError()) << fields.body();
            // A null path means the name was not found; it is stored as "" to match the convention
            // of Report.
            reports.emplace_back(event["name"].GetString(), event["path"].IsNull() ? "" : event["path"].GetString());
        });
    }
    void TearDown() override {
        // The listener captures `this`, so it must be gone before the fixture is destroyed;
        // removing it first also keeps the clean-up below out of `reports`.
        trace::removeListener(listener);
        SpriteFrameCache::getInstance()->removeAll();
        TextureCache::getInstance()->removeAllTextures();
        BMFontConfiguration::purgeCachedData();
        AutoreleasePool::getInstance().clear();
        FileUtils::reset();
    }

    res_test::TempDir dir;
    res_test::LogCapture log;
    std::vector<Report> reports;
    int listener = 0;
    const std::string fixtures = res_test::fixturesDir();
};

TEST_F(AssetReportTest, PicturesReportTheirFileOnceAndAMissingNameEachTime) {
    TextureCache* cache = TextureCache::getInstance();
    EXPECT_NE(cache->addImage("tiny.png"), nullptr);
    EXPECT_NE(cache->addImage("tiny.png"), nullptr);
    EXPECT_EQ(cache->addImage("nope.png"), nullptr);
    EXPECT_EQ(cache->addImage("nope.png"), nullptr);
    // Four calls give three reports: the second "tiny.png" comes from the cache and is silent,
    // while a failed lookup is not remembered and reports again.
    std::vector<Report> expected{{"tiny.png", fixtures + "tiny.png"}, {"nope.png", ""}, {"nope.png", ""}};
    EXPECT_EQ(reports, expected);
}

TEST_F(AssetReportTest, AnAtlasAndAFontReportThemselvesAndThePictureBesideThem) {
    EXPECT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("atlas.plist"));
    BMFontConfiguration* font = BMFontConfiguration::create("tiny.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_NE(font->getTexture(), nullptr);
    // Getting the same pointer back shows the cached font was used, so this call must add nothing
    // to the expected list.
    EXPECT_EQ(BMFontConfiguration::create("tiny.fnt"), font);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("gone.plist"));
    EXPECT_EQ(BMFontConfiguration::create("gone.fnt"), nullptr);
    // The atlas and the font are asked for by bare name, but each asks for its picture by full
    // path, so in those two rows name and path are equal.
    std::vector<Report> expected{{"atlas.plist", fixtures + "atlas.plist"},
                                 {fixtures + "atlas.png", fixtures + "atlas.png"},
                                 {"tiny.fnt", fixtures + "tiny.fnt"},
                                 {fixtures + "tiny.png", fixtures + "tiny.png"},
                                 {"gone.plist", ""},
                                 {"gone.fnt", ""}};
    EXPECT_EQ(reports, expected);
}

TEST_F(AssetReportTest, SoundsReportEachNameOnceFoundOrNot) {
    // The file lands in the scratch directory, the second search path, so the bare name "hop.mp3"
    // resolves to the full path kept in `effect`.
    std::string effect = dir.write("hop.mp3", "not decoded by the recording engine");
    RecordingAudioEngine audio;
    audio.preloadEffect("hop.mp3");
    audio.playEffect("hop.mp3");
    audio.playEffect("typo.mp3");
    audio.playEffect("typo.mp3");
    audio.playBackgroundMusic("hop.mp3", true);
    // Five calls give two reports: preload, effect and music share one report for "hop.mp3", and
    // the missing "typo.mp3" is reported once, unlike a missing picture.
    std::vector<Report> expected{{"hop.mp3", effect}, {"typo.mp3", ""}};
    EXPECT_EQ(reports, expected);
}

}  // namespace
