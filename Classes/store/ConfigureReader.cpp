// Settings store and run state.
#include "store/ConfigureReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/actions/actions.h"
#include "engine/audio/audio_engine.h"
#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "engine/scene/scene.h"
#include "engine/store/user_default.h"
#include "platform/Analytics.h"
#include "platform/NativeUtils.h"
#include "sns/CSNSManager.h"
#include "store/Base64.h"

namespace {

// Keeps settings in the engine's key-value store as Base64 text and holds the run's shared state
// in one instance. The typed setters go through storeFormatted and the getters through
// loadDecoded, both encoding the key the same way so that lookups match. reload fills the fields
// from the store, play changes them in memory, and pushHandle writes the distances and the coin
// total back. The per-mode accessors check gameMode before using it as an index.
std::string encodeText(const char* text) {
    return ConfigureReader::peluSaveData(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// Values are formatted into a zeroed 128-byte buffer, as the stored format has always been.
void storeFormatted(const char* key, const char* format, double number, bool isInt) {
    char buffer[128];
    std::memset(buffer, 0, sizeof buffer);
    if (isInt) {
        // The number arrives as a double, which holds every 32-bit int exactly; the cast back is
        // required because "%d" expects an int argument.
        std::snprintf(buffer, sizeof buffer, format, static_cast<int>(number));
    } else {
        std::snprintf(buffer, sizeof buffer, format, number);
    }
    engine::UserDefault::getInstance()->setStringForKey(encodeText(key).c_str(), encodeText(buffer));
}

// A key that was never stored decodes to an empty text, which the getters take as the sign to
// return their default.
std::string loadDecoded(const char* key) {
    std::string stored = engine::UserDefault::getInstance()->getStringForKey(encodeText(key).c_str(), "");
    return ConfigureReader::peluParseData(stored);
}

}  // namespace

ConfigureReader* ConfigureReader::getInstance() {
    static ConfigureReader instance;  // created once, even when two threads race
    return &instance;
}

// reload may run during construction because the getters it uses are static and do not call
// getInstance, which would re-enter the initialisation of the instance.
ConfigureReader::ConfigureReader() { reload(); }

void ConfigureReader::reload() {
    soundOn = true;
    gameMode = 1;
    propAOn = propBOn = propCOn = false;
    int skin = getIntForKey("skinIndex", 0);
    // A damaged or edited store must not pick a skin that has no pictures.
    if (skin < 0 || skin >= kSkinCount) {
        engine::log("Classes/ConfigureReader: stored skin %d is out of range, using skin 0", skin);
        skin = 0;
    }
    // Skin 0 is held as 7919. The fields' initial 0 would unmask to -7919, so skinIndex and
    // totalCoin have to pass through their setters before they are read.
    setFakeSkin(skin);
    showRate = getBoolForKey("showRate", true);
    bestCoin[0] = getIntForKey("bestCoin1", 0);
    bestCoin[1] = getIntForKey("bestCoin2", 0);
    bestCoin[2] = getIntForKey("bestCoin3", 0);
    setTotalCoin(getIntForKey("totalCoin", 0));
    for (auto& pos : deadPos) pos = engine::Vec2(0, 0);
    failNum = 0;
}

std::string ConfigureReader::peluSaveData(const unsigned char* bytes, size_t length) {
    // The leading :: selects the free function; without it the member would call itself without
    // end.
    return ::peluSaveData(bytes, length);
}

std::string ConfigureReader::peluParseData(const std::string& text) { return ::peluParseData(text); }

void ConfigureReader::setIntForKey(int value, const char* key) { storeFormatted(key, "%d", value, true); }

// True is stored as 100 and false as 200, and getBoolForKey takes only 100 as true. A flag written
// as 1 through setIntForKey would therefore read back as false.
void ConfigureReader::setBoolForKey(bool value, const char* key) { storeFormatted(key, "%d", value ? 100 : 200, true); }

// "%f" keeps six decimals, so 0.0000001 is stored as 0.000000 and reads back as 0.
void ConfigureReader::setFloatForKey(float value, const char* key) { storeFormatted(key, "%f", value, false); }

int ConfigureReader::getIntForKey(const char* key, int defaultValue) {
    std::string text = loadDecoded(key);
    if (text.empty()) return defaultValue;
    // Text that is present but not a number gives 0 here, not defaultValue.
    return std::atoi(text.c_str());
}

bool ConfigureReader::getBoolForKey(const char* key, bool defaultValue) {
    std::string text = loadDecoded(key);
    if (text.empty()) return defaultValue;
    return std::atoi(text.c_str()) == 100;
}

float ConfigureReader::getFloatForKey(const char* key, float defaultValue) {
    std::string text = loadDecoded(key);
    if (text.empty()) return defaultValue;
    return static_cast<float>(std::strtod(text.c_str(), nullptr));
}

// gameMode is a public field that any code can set, so the accessors below call this before
// indexing with gameMode - 1. In a bad mode the getters return zero values and the setters do
// nothing.
bool ConfigureReader::modeIsValid(const char* operation) const {
    if (gameMode >= 1 && gameMode <= 3) return true;
    engine::log("Assert failed: %s: game mode %d is not 1, 2 or 3 (Classes/ConfigureReader)", operation, gameMode);
    return false;
}

int ConfigureReader::getBestCoin() const { return modeIsValid("getBestCoin") ? bestCoin[gameMode - 1] : 0; }

// Stores the value as given, without comparing it to the old best, and only in memory until
// pushHandle runs.
void ConfigureReader::setBestCoin(int distance) {
    if (modeIsValid("setBestCoin")) bestCoin[gameMode - 1] = distance;
}

engine::Vec2 ConfigureReader::getDeadPos() const {
    return modeIsValid("getDeadPos") ? deadPos[gameMode - 1] : engine::Vec2(0, 0);
}

void ConfigureReader::setDeadPos(const engine::Vec2& position) {
    if (modeIsValid("setDeadPos")) deadPos[gameMode - 1] = position;
}

void ConfigureReader::soundSwitch() {
    soundOn = !soundOn;
    auto* audio = engine::AudioEngine::getInstance();
    if (soundOn) {
        audio->resumeAllEffects();
    } else {
        audio->pauseAllEffects();
        audio->pauseBackgroundMusic();
    }
    setBoolForKey(soundOn, "voice");
}

void ConfigureReader::event(const char* id, const char* label) { AnalyticsSdk::getInstance()->event(id, label); }

void ConfigureReader::pushBegin() {
    // May come from a Java thread: hand the scheduling itself to the frame loop.
    engine::Director::getMainThreadQueue().post([this]() {
        engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
        if (!scene) {
            pushHandle();
            return;
        }
        scene->runAction(engine::Sequence::create(engine::DelayTime::create(0.01f),
                                                  engine::CallFunc::create([this]() { pushHandle(); })));
    });
}

void ConfigureReader::pushHandle() {
    setIntForKey(bestCoin[0], "bestCoin1");
    setIntForKey(bestCoin[1], "bestCoin2");
    setIntForKey(bestCoin[2], "bestCoin3");
    // The unmasked total is written, because reload masks it again: a total of 100 is 8019 in the
    // field and 100 in the store.
    setIntForKey(getTotalCoin(), "totalCoin");
    engine::UserDefault::getInstance()->flush();
    NativeUtils::delAlarm();
    NativeUtils::addAlarm(CSNSManager::GetInstance()->GetOwnUserName().c_str(), 1);
}

// Finds the point q of the segment nearest to c and compares distances. From (0,0) to (100,0) with
// c at (130,10), t is 130, past len, so q is p2; 30² + 10² = 1000 is within 1024 and counts as a
// hit.
bool ConfigureReader::LineInterCircle(const engine::Vec2& p1, const engine::Vec2& p2, const engine::Vec2& c,
                                      float /*radius: callers pass 40, the contact radius is fixed*/) {
    float dx = p2.x - p1.x;
    float dy = p2.y - p1.y;
    // Must come before the division by len, which would be 0 for two equal points. The negated
    // form also turns away NaN differences.
    if (!(std::fabs(dx) > 0.00001f || std::fabs(dy) > 0.00001f)) {
        engine::log("Assert failed: fabs(vx2) > 0.00001f || fabs(vy2) > 0.00001f (Classes/ConfigureReader)");
        return false;
    }
    float len = std::sqrt(dx * dx + dy * dy);
    float ux = dx / len;
    float uy = dy / len;
    float t = (c.x - p1.x) * ux + (c.y - p1.y) * uy;
    engine::Vec2 q = t <= 0 ? p1 : (t >= len ? p2 : engine::Vec2(p1.x + t * ux, p1.y + t * uy));
    float ex = c.x - q.x;
    float ey = c.y - q.y;
    // Comparing squares needs no second root; a distance of exactly 32 still counts as contact.
    return ex * ex + ey * ey <= 32.0f * 32.0f;
}
