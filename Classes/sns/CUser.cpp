// CUser: reset, guest creation, head numbers from text and the derived highest level.
#include "sns/CUser.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "sns/GuestHead.h"

// Resets a player record, completely or as a new guest, and derives the highest level from the
// scores.
CUser* CUser::create() { return engine::createWithInit<CUser>(); }

void CUser::initData() {
    email.clear();
    reserved.clear();
    photoUrl.clear();
    name.clear();
    uid = 0;
    m_i64Id = 0;
    headId = 0;
    maxLevel = 0;
    arcadeLevel = arcadeScore = arcadeSort = 0;
    m_vScore.fill(0);
    friendSort.fill(0);
    worldSort.fill(0);
    utype = 1;
}

// Scores, ranks and arcade progress stay, unlike after initData.
void CUser::initZUNOData(const std::string& userName, double r) {
    email.clear();
    reserved.clear();
    // r = 0.5 gives head 6; the clamp keeps r = 1.0 from giving 12.
    headId = std::clamp(static_cast<int>(std::floor(kHeads * r)), 0, kHeads - 1);
    uid = 0;
    name = userName;
    utype = 1;
}

void CUser::initZUNOData(const std::string& userName) { initZUNOData(userName, guesthead::next()); }

std::optional<int> CUser::headNumber(const std::string& text) {
    // Read as NativeUtils::isNum reads it, so that the number it accepts is the number taken: "+5" and
    // "3.0" name heads 5 and 3, "1e2" is 100 (not 1). A fraction is dropped, as a conversion to int drops it.
    std::stringstream stream(text);
    double value = 0;
    char rest;
    if (!(stream >> value) || (stream >> rest)) return std::nullopt;
    const double whole = std::trunc(value);
    if (!(whole >= 0 && whole < kHeads)) return std::nullopt;  // NaN fails both
    return static_cast<int>(whole);
}

int CUser::computeMaxLevel() const {
    // Searching from the end ignores gaps: scores at indexes 0 and 4 alone give 5.
    for (int i = kLevels - 1; i >= 0; --i)
        if (m_vScore[size_t(i)] > 0) return i + 1;
    return 0;
}
