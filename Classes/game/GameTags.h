// The tags the game gives its nodes and its actions, in one place: buttons are dispatched on their
// tag by HelloWorld::onClick, other nodes are found again by theirs.
#pragma once

namespace tags {

// Menu buttons (left panel 1 to 3, right panel 5 to 8).
constexpr int kExplorationButton = 1;
constexpr int kAdvanceButton = 2;
constexpr int kRateButton = 3;
constexpr int kShareButton = 5;
constexpr int kMusicButton = 6;
constexpr int kShopButton = 7;  // opens the skin shop
constexpr int kMoreAppsButton = 8;
// The "Tap to play" label of the left panel; the first tap in the common mode clicks it.
constexpr int kTapToPlay = 9;
// Ready and game-over pages.
constexpr int kBackToMenu = 11;
constexpr int kPlayExploration = 12;
constexpr int kRestart = 13;
constexpr int kPlayAdvance = 15;
// The rating prompt's answers.
constexpr int kRateFiveStars = 18;
constexpr int kRateLater = 19;
constexpr int kRateClose = 20;
// The block at the bottom of the screen: the ready page's, then the round's chaser.
constexpr int kBottomBlock = 123;
// The skin shop inside the modal screen holder, and its two buttons.
constexpr int kShopScreen = 444;
constexpr int kShopReturn = 1;
constexpr int kShopConfirm = 2;
// The shop's carousel: cell i of the list view's container is tagged kListCellBase + i.
constexpr int kListCellBase = 1000;
// The wave of a remover pickup (a child of the pickup).
constexpr int kPickupHalo = 1;
// The loading screen's label.
constexpr int kLoadingLabel = 1;

// Action tags.
// A menu button's entrance, so that a second entrance replaces a running one.
constexpr int kEntranceAction = 41;
// The list view's glides (the snap to the nearest cell, a key's step to the next one), so that a
// step can replace one that is still running.
constexpr int kListSnapAction = 51;
constexpr int kListStepAction = 52;
// A shaft object's delayed removal, so that a node seeing the round-over flag on several frames
// runs it once.
constexpr int kLeaveAction = 0x1eaf;

// The menu's entrance rows, top down: each row's left and right button (the left panel has three).
constexpr int kNoButton = -1;
constexpr int kMenuRowsLeft[] = {kExplorationButton, kAdvanceButton, kRateButton, kNoButton};
constexpr int kMenuRowsRight[] = {kShareButton, kMusicButton, kShopButton, kMoreAppsButton};

}  // namespace tags
