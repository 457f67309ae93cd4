// CUser: reset, guest creation, head numbers from text and the derived highest level.
#include "sns/CUser.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "sns/GuestHead.h"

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

void CUser::initZUNOData(const std::string& userName, double r) {
    email.clear();
    reserved.clear();
    headId = std::clamp(static_cast<int>(std::floor(kHeads * r)), 0, kHeads - 1);
    uid = 0;
    name = userName;
    utype = 1;
}

void CUser::initZUNOData(const std::string& userName) { initZUNOData(userName, guesthead::next()); }

std::optional<int> CUser::headNumber(const std::string& text) {
    const char* const kSpace = " \t\n\v\f\r";
    size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return std::nullopt;
    size_t last = text.find_last_not_of(kSpace);
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    int head = -1;
    auto [stop, error] = std::from_chars(begin, end, head);
    if (error != std::errc() || stop != end || head < 0 || head >= kHeads) return std::nullopt;
    return head;
}

int CUser::computeMaxLevel() const {
    for (int i = kLevels - 1; i >= 0; --i)
        if (m_vScore[size_t(i)] > 0) return i + 1;
    return 0;
}
