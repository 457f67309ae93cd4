// The back key (Escape on the desktop) on every screen of the game scene: a click on the screen's
// return button through its own click path, nothing in a round or on the game-over screen, and
// left to the platform (which quits) on the title.
#include <algorithm>
#include <string>

#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/ui/button.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"
#include "ui/CSwallowTouchLayer.h"

using namespace engine;

namespace {

class BackKeyTest : public harness::GameHarness {
protected:
    ConfigureReader* config = ConfigureReader::getInstance();

    bool back() { return Director::getInstance()->getEventDispatcher()->dispatchKey(KeyCode::ESCAPE); }
    int clicks() const {
        std::vector<std::string> played = playedEffects();
        return static_cast<int>(std::count(played.begin(), played.end(), "button.mp3"));
    }
    static CSwallowTouchLayer* readyPage(HelloWorld* game) {
        Node* holder = game->overlay->getChildByName("mode4");
        return holder ? dynamic_cast<CSwallowTouchLayer*>(holder->getChildByName("mode4")) : nullptr;
    }
    void dieAndWaitForTheEnd(HelloWorld* game) {
        game->onFail(nullptr, DeathCause::Chaser);
        step(121);
    }
};

// Both ready pages, opened from the menu: the key waits for the return button to settle, then
// takes the player back to the title with the button's click sound.
TEST_F(BackKeyTest, OnAReadyPageItPressesTheReturnButtonOnceItHasDroppedIn) {
    for (int menuTag : {1, 2}) {
        SCOPED_TRACE(menuTag == 1 ? "exploration" : "advance");
        HelloWorld* game = openReadyGameScene();
        step(60);
        game->onClick(game->leftPanel->getChildByTag(menuTag));
        int before = clicks();
        step(30);  // 0.5 s: the return button is still dropping in
        EXPECT_TRUE(back()) << "a modal page keeps the key from the window";
        ASSERT_NE(readyPage(game), nullptr);
        EXPECT_EQ(clicks(), before);

        step(30);  // the drop ends after 0.25 + 2/3 s
        ui::Button* button = readyPage(game)->getBackButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getTag(), 11);
        button->setEnabled(false);
        EXPECT_TRUE(back());
        EXPECT_NE(readyPage(game), nullptr) << "a disabled button takes no key";
        button->setEnabled(true);

        EXPECT_TRUE(back());
        EXPECT_EQ(readyPage(game), nullptr);
        EXPECT_EQ(config->gameMode, 1);
        EXPECT_TRUE(game->leftPanel->getChildByTag(9)->isVisible());
        EXPECT_EQ(clicks(), before + 1);
        EXPECT_FALSE(back()) << "back on the title: the window's again";
    }
}

// A new scene of mode 2 opens straight on its page (the restart path); the page's key works there too.
TEST_F(BackKeyTest, ARestartedAdvanceSceneGoesBackToTheTitle) {
    config->gameMode = 2;
    HelloWorld* game = openGameScene();
    step(70);
    EXPECT_TRUE(back());
    EXPECT_EQ(readyPage(game), nullptr);
    EXPECT_EQ(config->gameMode, 1);
}

TEST_F(BackKeyTest, InARoundAndOnTheGameOverScreenItDoesNothing) {
    HelloWorld* game = openReadyGameScene();
    EXPECT_FALSE(back()) << "the title leaves it to the window";
    tapCentre();
    step();
    ASSERT_TRUE(game->isStarted);
    EXPECT_TRUE(back());
    step(30);
    EXPECT_TRUE(game->isStarted);
    EXPECT_FALSE(game->isOver);
    EXPECT_EQ(runningScene(), game->getScene());

    game->onFail(nullptr, DeathCause::Chaser);
    EXPECT_TRUE(back()) << "the death, before the game-over screen";
    step(121);
    ASSERT_NE(game->overlay->getChildByName("mode3"), nullptr);
    int before = clicks();
    EXPECT_TRUE(back());
    step();
    EXPECT_NE(game->overlay->getChildByName("mode3"), nullptr);
    EXPECT_EQ(runningScene(), game->getScene()) << "no restart";
    EXPECT_EQ(clicks(), before);
}

// An advance round waits for its first tap after the page closes: a round all the same.
TEST_F(BackKeyTest, AnAdvanceRoundWaitingForItsFirstTapKeepsTheKey) {
    config->gameMode = 2;
    HelloWorld* game = openGameScene();
    step(70);
    tapCentre();
    step();
    ASSERT_EQ(readyPage(game), nullptr);
    ASSERT_FALSE(game->isStarted);
    EXPECT_TRUE(back());
}

TEST_F(BackKeyTest, OnTheRatingPromptItAnswersLater) {
    config->failNum = 20;
    HelloWorld* game = openReadyGameScene();
    tapCentre();
    step();
    dieAndWaitForTheEnd(game);
    Node* prompt = game->overlay->getChildByName("rate");
    ASSERT_NE(prompt, nullptr);
    int before = clicks();
    EXPECT_TRUE(back());
    EXPECT_EQ(game->overlay->getChildByName("rate"), nullptr);
    EXPECT_FALSE(config->showRate);
    EXPECT_EQ(storedValue("showRate"), "") << "later, not five stars";
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_NE(game->overlay->getChildByName("mode3"), nullptr) << "one key, one screen";
    EXPECT_TRUE(back());
    EXPECT_NE(game->overlay->getChildByName("mode3"), nullptr);
}

// A modal screen made invisible lets the key through, as it lets touches through.
TEST_F(BackKeyTest, AnInvisibleModalScreenLetsTheKeyPass) {
    HelloWorld* game = openReadyGameScene();
    step(60);
    game->onClick(game->leftPanel->getChildByTag(2));
    step(60);
    readyPage(game)->setVisible(false);
    EXPECT_FALSE(back());
    EXPECT_EQ(config->gameMode, 2);
}

}  // namespace
