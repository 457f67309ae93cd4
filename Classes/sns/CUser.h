// One player as the leaderboard client knows them: the own account, the Facebook profile, the cached
// ranks, or another player met in an answer. Reference-counted like every engine object.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/base/ref.h"

class CUser : public engine::Ref {
public:
    static constexpr int kLevels = 250;
    static constexpr int kHeads = 12;

    // Autoreleased; a store or container retains it.
    static CUser* create();
    bool init() {
        initData();
        return true;
    }

    // Everything back to a new record: empty texts, zero numbers and arrays, utype 1; pluginId is kept.
    void initData();
    // A fresh guest account of the game's own server with a random built-in head; r is in [0, 1).
    void initZUNOData(const std::string& userName, double r);
    // The same with the next draw of the guest head's own generator (sns/GuestHead.h).
    void initZUNOData(const std::string& userName);

    // The built-in head a numeric text names: the number as NativeUtils::isNum reads it, without its
    // fraction, when that is 0 to 11 ("+3", "3.0" and " 3 " are 3); nothing for any other text ("1e2",
    // "12", "-1", too many digits, no number).
    static std::optional<int> headNumber(const std::string& text);

    // 1 + the last level index with a positive score, 0 when none.
    int computeMaxLevel() const;

    int utype = 1;  // 0 Facebook account, 1 an account of the game's own server
    int64_t m_i64Id = 0;
    std::string pluginId;
    int uid = 0;
    std::string name;
    std::string reserved;
    std::string photoUrl;
    std::string email;
    int headId = 0;
    int maxLevel = 0;
    std::array<int, kLevels> m_vScore{};
    std::array<int, kLevels> friendSort{};
    std::array<int, kLevels> worldSort{};
    int arcadeLevel = 0;
    int arcadeScore = 0;
    int arcadeSort = 0;
};
