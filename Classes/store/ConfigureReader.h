// The game's settings and shared run state: the selected skin, best distances, the coin total, the
// rating switch (persisted, Base64-encoded keys and values) and the current mode, sound switch,
// power-up flags, death counter and death positions (this run only).
#pragma once

#include <string>

#include "engine/base/geometry.h"

class ConfigureReader {
public:
    static ConfigureReader* getInstance();

    // Typed store access: key and value pass through Base64 before reaching the key-value store.
    static void setIntForKey(int value, const char* key);
    static void setBoolForKey(bool value, const char* key);
    static void setFloatForKey(float value, const char* key);
    static int getIntForKey(const char* key, int defaultValue);
    static bool getBoolForKey(const char* key, bool defaultValue);
    static float getFloatForKey(const char* key, float defaultValue);

    static std::string peluSaveData(const unsigned char* bytes, size_t length);
    static std::string peluParseData(const std::string& text);

    // Segment-circle test used by the obstacles.
    static bool LineInterCircle(const engine::Vec2& p1, const engine::Vec2& p2, const engine::Vec2& c, float radius);

    int getBestCoin() const;
    void setBestCoin(int distance);
    engine::Vec2 getDeadPos() const;
    void setDeadPos(const engine::Vec2& position);

    int getRealSkin() const { return skinIndex - kMaskOffset; }
    void setFakeSkin(int index) { skinIndex = index + kMaskOffset; }
    int getTotalCoin() const { return totalCoin - kMaskOffset; }
    void setTotalCoin(int total) { totalCoin = total + kMaskOffset; }

    void soundSwitch();
    void event(const char* id, const char* label);
    // Java's request to save: schedules pushHandle on the running scene, 0.01 s later.
    void pushBegin();
    // Writes the best distances and the coin total, flushes, re-arms the reminder alarm.
    void pushHandle();

    // Reads the persisted values again and resets the run state, as a fresh launch does.
    void reload();

    // Fields, in the order the rest of the game knows them.
    bool soundOn = true;
    int gameMode = 1;
    bool propAOn = false, propBOn = false, propCOn = false;
    int skinIndex = 0;  // masked
    bool showRate = true;
    int failNum = 0;
    int bestCoin[3] = {0, 0, 0};
    int totalCoin = 0;  // masked
    engine::Vec2 deadPos[3];

    static constexpr int kMaskOffset = 7919;
    static constexpr int kSkinCount = 21;

private:
    ConfigureReader();
    bool modeIsValid(const char* operation) const;
};
