// The actions a fuzzed answer can be for: every one the leaderboard client sends, and one it never
// does. A leading byte picks one by index.
#pragma once

#include "sns/CSNSManager.h"

namespace fuzzing {

constexpr int kSnsActions[] = {
    CSNSManager::kActionUploadScore,
    CSNSManager::kActionFacebookLogin,
    CSNSManager::kActionQueryScores,
    CSNSManager::kActionUploadPicture,
    CSNSManager::kActionFeedback,
    CSNSManager::kActionArcadeUpload,
    CSNSManager::kActionQueryArcade,
    CSNSManager::kActionGuestLogin,
    CSNSManager::kActionBindFacebook,
    7,  // a number the client never sends
};
constexpr int kSnsActionCount = sizeof kSnsActions / sizeof kSnsActions[0];

}  // namespace fuzzing
