// The settings store: typed values behind Base64 keys and values, defaults, what is written when,
// and the run state that starts anew at every launch.
#include <string>

#include "engine/audio/recording_audio_engine.h"
#include "engine/store/user_default.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

namespace {

class ConfigureReaderTest : public harness::GameHarness {
protected:
    // Writes `value` as the stored text of `key`, encoded as the game stores it.
    static void storeRaw(const char* key, const std::string& value) {
        auto encode = [](const std::string& text) {
            return ConfigureReader::peluSaveData(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        };
        engine::UserDefault::getInstance()->setStringForKey(encode(key).c_str(), encode(value));
    }
    // A new launch of the app on the same store file.
    void relaunch() {
        engine::UserDefault::getInstance()->flush();
        engine::UserDefault::reset();
        ConfigureReader::getInstance()->reload();
    }
    // The app killed without going to the background, then launched again.
    void killAndRelaunch() {
        engine::UserDefault::reset();
        ConfigureReader::getInstance()->reload();
    }
    ConfigureReader* config = ConfigureReader::getInstance();
};

TEST_F(ConfigureReaderTest, FreshInstallReadsTheDefaults) {
    EXPECT_EQ(config->getRealSkin(), 0);
    EXPECT_EQ(config->getTotalCoin(), 0);
    EXPECT_TRUE(config->showRate);
    EXPECT_TRUE(config->soundOn);
    EXPECT_EQ(config->gameMode, 1);
    for (int mode = 1; mode <= 3; ++mode) {
        config->gameMode = mode;
        EXPECT_EQ(config->getBestCoin(), 0);
        EXPECT_EQ(config->getDeadPos(), engine::Vec2(0, 0));
    }
}

TEST_F(ConfigureReaderTest, KeysAndValuesAreStoredAsBase64Text) {
    ConfigureReader::setIntForKey(1234, "totalCoin");
    // "totalCoin" -> "dG90YWxDb2lu", "1234" -> "MTIzNA=="
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("dG90YWxDb2lu", ""), "MTIzNA==");
    ConfigureReader::setBoolForKey(true, "voice");
    EXPECT_EQ(storedValue("voice"), "100");
    ConfigureReader::setBoolForKey(false, "voice");
    EXPECT_EQ(storedValue("voice"), "200");
    ConfigureReader::setFloatForKey(1.5f, "f");
    EXPECT_EQ(storedValue("f"), "1.500000");
    EXPECT_FLOAT_EQ(ConfigureReader::getFloatForKey("f", 0), 1.5f);
}

TEST_F(ConfigureReaderTest, StoredTextsReadAsTypedValues) {
    struct Case {
        const char* stored;
        int asInt;
        bool asBool;
    };
    const Case cases[] = {
        {"100", 100, true}, {"200", 200, false}, {"1", 1, false}, {"abc", 0, false}, {"-7", -7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        storeRaw("k", c.stored);
        EXPECT_EQ(ConfigureReader::getIntForKey("k", 99), c.asInt);
        EXPECT_EQ(ConfigureReader::getBoolForKey("k", true), c.asBool);
    }
    // Missing, or decoding to empty text: the caller's default.
    EXPECT_EQ(ConfigureReader::getIntForKey("missing", 99), 99);
    EXPECT_TRUE(ConfigureReader::getBoolForKey("missing", true));
    engine::UserDefault::getInstance()->setStringForKey("aw==", "=");  // "k" -> "=": empty text
    EXPECT_EQ(ConfigureReader::getIntForKey("k", 5), 5);
    // A damaged value decodes up to its first character outside the alphabet: "MTI" -> "12".
    engine::UserDefault::getInstance()->setStringForKey("aw==", "MTI*zNA==");
    EXPECT_EQ(ConfigureReader::getIntForKey("k", 5), 12);
}

TEST_F(ConfigureReaderTest, BestDistancesArePerModeAndReachTheStoreOnlyOnSave) {
    storeRaw("bestCoin2", "35");
    relaunch();
    config->gameMode = 2;
    EXPECT_EQ(config->getBestCoin(), 35);
    config->gameMode = 1;
    EXPECT_EQ(config->getBestCoin(), 0);
    config->setBestCoin(50);
    config->setTotalCoin(9);
    EXPECT_EQ(storedValue("bestCoin1"), "");  // killing the app now would keep the old values

    config->pushHandle();
    EXPECT_EQ(storedValue("bestCoin1"), "50");
    EXPECT_EQ(storedValue("bestCoin2"), "35");
    EXPECT_EQ(storedValue("bestCoin3"), "0");
    EXPECT_EQ(storedValue("totalCoin"), "9");  // unmasked
    relaunch();
    EXPECT_EQ(config->bestCoin[0], 50);
    EXPECT_EQ(config->getTotalCoin(), 9);
}

TEST_F(ConfigureReaderTest, SoundSwitchStoresEveryToggleButEveryLaunchStartsWithSound) {
    int writesBefore = 0;
    for (const auto& event : events("store")) writesBefore += event.has("\"op\":\"set\"");
    config->soundSwitch();
    EXPECT_FALSE(config->soundOn);
    EXPECT_TRUE(audio()->areEffectsPaused());
    EXPECT_EQ(storedValue("voice"), "200");
    config->soundSwitch();
    EXPECT_TRUE(config->soundOn);
    EXPECT_FALSE(audio()->areEffectsPaused());
    EXPECT_EQ(storedValue("voice"), "100");
    int writes = 0;
    for (const auto& event : events("store")) writes += event.has("\"op\":\"set\"");
    EXPECT_EQ(writes - writesBefore, 2);

    config->soundSwitch();
    relaunch();
    EXPECT_TRUE(config->soundOn);
}

TEST_F(ConfigureReaderTest, TheSkinTheRatingAnswerAndTheSoundStateSurviveAKillButResultsDoNot) {
    ConfigureReader::setIntForKey(7, "skinIndex");
    ConfigureReader::setBoolForKey(false, "showRate");
    config->soundSwitch();
    config->setBestCoin(50);
    killAndRelaunch();
    EXPECT_EQ(config->getRealSkin(), 7);
    EXPECT_FALSE(config->showRate);
    EXPECT_EQ(storedValue("voice"), "200");
    EXPECT_EQ(config->getBestCoin(), 0);
}

TEST_F(ConfigureReaderTest, ModesOutsideOneToThreeAreReportedAndIgnored) {
    config->gameMode = 4;
    EXPECT_EQ(config->getBestCoin(), 0);
    config->setBestCoin(10);
    config->setDeadPos(engine::Vec2(1, 2));
    EXPECT_TRUE(logged("Classes/ConfigureReader"));
    config->gameMode = 1;
    EXPECT_EQ(config->getBestCoin(), 0);
    EXPECT_EQ(config->getDeadPos(), engine::Vec2(0, 0));
}

TEST_F(ConfigureReaderTest, SkinAndTotalAreHeldMaskedInMemory) {
    storeRaw("skinIndex", "7");
    relaunch();
    EXPECT_EQ(config->getRealSkin(), 7);
    EXPECT_NE(config->skinIndex, 7);
    // A damaged skin index falls back to the first skin rather than naming pictures that do not exist.
    storeRaw("skinIndex", "250");
    relaunch();
    EXPECT_EQ(config->getRealSkin(), 0);
}

TEST_F(ConfigureReaderTest, SegmentCircleTestUsesAFixedRadiusOf32) {
    using engine::Vec2;
    struct Case {
        Vec2 p1, p2, c;
        bool hit;
    };
    const Case cases[] = {
        {{0, 0}, {100, 0}, {50, 32}, true},      // over the middle, exactly 32 away
        {{0, 0}, {100, 0}, {50, 32.5f}, false},  // just outside, though callers pass 40
        {{0, 0}, {100, 0}, {-20, 20}, true},     // nearest point is p1: 28.3 away
        {{0, 0}, {100, 0}, {130, 0}, true},      // beyond p2 by 30
        {{0, 0}, {100, 0}, {133, 0}, false},    {{0, 0}, {0, 100}, {31, 50}, true},  // vertical segment
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigureReader::LineInterCircle(c.p1, c.p2, c.c, 40), c.hit) << c.c.x << "," << c.c.y;
    }
    EXPECT_FALSE(ConfigureReader::LineInterCircle({5, 5}, {5, 5}, {5, 5}, 40));
    EXPECT_TRUE(logged("fabs(vx2) > 0.00001f || fabs(vy2) > 0.00001f"));
}

}  // namespace
