// The web pack holds only the files listed in web/used_assets.txt. A run through every screen (the
// launch, the menu, each mode's ready page and rounds with every obstacle and pickup met, the game
// over, the rating prompt, the shop and a round in each look with every skin) must open nothing
// that the list or Resources/ lacks, and the list must name only files that exist.
// With WALLHOPPERS_ASSET_LOG set, the run also writes the files it opened there, one a line
// (web/used_assets.py reads them).
#include <rapidjson/document.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "app/LaunchHandler.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/command_list.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/transition.h"
#include "game/GameTags.h"
#include "game/HelloWorld.h"
#include "obstacles/BlockA.h"
#include "obstacles/BlockB.h"
#include "obstacles/BlockE.h"
#include "obstacles/BlockF.h"
#include "obstacles/BlockGold.h"
#include "obstacles/PropA.h"
#include "obstacles/PropB.h"
#include "obstacles/PropC.h"
#include "obstacles/ObstacleRules.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

using namespace engine;

namespace {

const std::string kResources = std::string(WALLHOPPERS_RESOURCES_DIR) + "/";
const std::string kList = std::string(WALLHOPPERS_RESOURCES_DIR) + "/../web/used_assets.txt";

std::set<std::string> readList() {
    std::set<std::string> names;
    std::ifstream in(kList);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != '#') names.insert(line);
    }
    return names;
}

class AssetTour : public harness::GameHarness {
protected:
    void TearDown() override {
        config->setFakeSkin(0);
        GameHarness::TearDown();
    }

    // Each step is drawn as a window would draw it (pictures that load on their first draw, such as
    // a font's page, load then), without a renderer.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            GameHarness::step();
            render::CommandList commands;
            Director::getInstance()->buildCommandList(commands);
        }
    }

    HelloWorld* game() const {
        Scene* scene = runningScene();
        return scene ? dynamic_cast<HelloWorld*>(scene->getChildByName("Hello")) : nullptr;
    }
    static Vec2 worldOf(Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }
    // Taps the button and lets the tap and what it starts run.
    void press(Node* button, int frames = 2) {
        ASSERT_NE(button, nullptr);
        tap(worldOf(button));
        step(frames);
    }
    Node* screen(const char* name) const { return game() ? find(game()->overlay, name) : nullptr; }
    Node* onScreen(const char* name, int tag) const {
        Node* holder = screen(name);
        return holder ? findByTag(holder, tag) : nullptr;
    }

    // The splash, the loading scene and the title with its menu, as a player launches the game.
    void launch() {
        ASSERT_TRUE(launcher.onLaunched());
        for (int i = 0; i < 600 && !(game() && game()->isReady); ++i) step();
        ASSERT_NE(game(), nullptr) << "no game scene after the loading scene";
        step(90);  // the menu's entrance
    }

    // From the menu (mode 1: the title's tap) or a ready page into a round that has begun to climb.
    void startRound(int mode) {
        if (mode == 1) {
            tapCentre();
            step(2);
        } else {
            press(game()->leftPanel->getChildByTag(mode == 2 ? tags::kAdvanceButton : tags::kExplorationButton), 60);
            ASSERT_NE(screen("mode4"), nullptr) << "no ready page in mode " << mode;
            press(onScreen("mode4", mode == 2 ? tags::kPlayAdvance : tags::kPlayExploration));
            tapCentre();  // the first tap of the round
            step(2);
        }
        ASSERT_TRUE(game()->middleLayer->isVisible() && !game()->waitFirstTap) << "mode " << mode << " did not start";
    }

    // Hops between the walls for a while: both facings, the trail, the wall puffs. A tap every third
    // of a second keeps the bird climbing, so that what is put at it is not left behind.
    void fly(int hops) {
        for (int i = 0; i < hops; ++i) {
            tapCentre();
            step(20);
        }
    }
    // Flies until `done` holds (at most 15 s).
    void flyUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 45 && !done(); ++i) fly(1);
    }
    // The shaft without the spawner's own objects: the tour puts each kind where the bird meets it.
    void clearShaft() {
        HelloWorld* g = game();
        g->unschedule("blockLogic");
        for (Node* layer : {g->leftWallLayer, g->rightWallLayer, g->middleLayer}) layer->removeAllChildren();
    }

    // Puts a new shaft object at `at` (a contact point of the bird) and steps `frames` times.
    template <class T>
    void meet(T* object, Vec2 at, int frames) {
        HelloWorld* g = game();
        object->scene = g;
        object->setPosition(at);
        g->middleLayer->addChild(object);
        for (int i = 0; i < frames; ++i) {
            if (i % 20 == 19) tapCentre();
            step();
        }
    }
    template <class T>
    void pickUp(T* object, int frames) {
        meet(object, obstacles::pickupPoint(game()), frames);
    }

    // A death, the game-over screen (with the rating prompt from the 21st death), and its restart.
    void dieAndRestart(bool ratePrompt) {
        config->failNum = ratePrompt ? 21 : 0;
        config->showRate = ratePrompt;
        HelloWorld* g = game();
        BlockA* bee = BlockA::create();
        meet(bee, obstacles::deadlyPoint(g), 1);
        for (int i = 0; i < 300 && !screen("mode3"); ++i) step();
        ASSERT_NE(screen("mode3"), nullptr) << "no game-over screen after the bee";
        step(60);
        if (ratePrompt) {
            ASSERT_NE(screen("rate"), nullptr) << "no rating prompt";
            press(onScreen("rate", tags::kRateClose), 10);
            ASSERT_EQ(screen("rate"), nullptr);
        }
        press(onScreen("mode3", tags::kRestart), 90);
        ASSERT_EQ(screen("mode3"), nullptr) << "the restart left the game-over screen up";
    }

    // Back from a ready page to the menu.
    void backToMenu() {
        if (screen("mode4")) press(onScreen("mode4", tags::kBackToMenu), 90);
        ASSERT_EQ(config->gameMode, 1);
    }

    // A round with every obstacle and pickup: coins, the dash, the bubble and what bursts it, the
    // remover, the leaf, the pen, wall spikes and vines, then the death.
    void fullRound(int mode, bool ratePrompt) {
        ASSERT_NO_FATAL_FAILURE(startRound(mode));
        clearShaft();
        fly(3);
        HelloWorld* g = game();
        int coins = g->roundCoins;
        pickUp(BlockGold::create(), 60);
        ASSERT_GT(g->roundCoins, coins) << "the coin flower was not collected in mode " << mode;
        pickUp(PropA::create(), 1);
        ASSERT_TRUE(config->propAOn) << "no dash in mode " << mode;
        flyUntil([this]() { return !config->propAOn; });
        pickUp(PropB::create(), 10);
        ASSERT_TRUE(config->propBOn) << "no bubble in mode " << mode;
        meet(BlockA::create(), obstacles::deadlyPoint(g), 60);  // bursts the bubble
        flyUntil([this]() { return !config->propBOn; });
        pickUp(PropC::create(), 60);
        ASSERT_TRUE(config->propCOn) << "no remover in mode " << mode;
        flyUntil([this]() { return !config->propCOn; });
        ASSERT_FALSE(g->isOver) << "the round of mode " << mode << " ended early";
        meet(BlockB::create(), obstacles::deadlyPoint(g), 30);
        meet(BlockE::create(), obstacles::deadlyPoint(g), 60);
        for (bool vine : {false, true}) {
            BlockF* wallPiece = BlockF::create(vine);
            wallPiece->scene = g;
            wallPiece->setPosition(Vec2(Director::getInstance()->getVisibleOrigin().x, g->getBirdPos().y + 100));
            wallPiece->setScaleX(-1);
            g->leftWallLayer->addChild(wallPiece);
        }
        fly(4);
        ASSERT_NO_FATAL_FAILURE(dieAndRestart(ratePrompt));
    }

    ConfigureReader* config = ConfigureReader::getInstance();
    LaunchHandler launcher;
};

TEST_F(AssetTour, EveryScreenOpensOnlyListedFilesThatExist) {
    ASSERT_NO_FATAL_FAILURE(launch());
    // The sound button's other face, and back.
    press(game()->rightPanel->getChildByTag(tags::kMusicButton));
    ASSERT_FALSE(config->soundOn) << "the sound button took no tap";
    press(game()->rightPanel->getChildByTag(tags::kMusicButton));
    ASSERT_TRUE(config->soundOn);

    for (int mode : {1, 2, 3}) {
        ASSERT_NO_FATAL_FAILURE(fullRound(mode, mode == 3));
        ASSERT_NO_FATAL_FAILURE(backToMenu());
    }

    // Every skin, picked in the shop, flies a round in the daylight and one in the dark.
    for (int skin = 0; skin < ConfigureReader::kSkinCount; ++skin) {
        press(game()->rightPanel->getChildByTag(tags::kShopButton), 40);
        ASSERT_NE(screen("mode4"), nullptr) << "no shop";
        EventDispatcher* keys = Director::getInstance()->getEventDispatcher();
        // The shop opens on the skin in use.
        for (int i = config->getRealSkin(); i < skin; ++i) {
            keys->dispatchKey(KeyCode::RIGHT_ARROW);
            step(20);
        }
        step(30);
        keys->dispatchKey(KeyCode::ENTER);
        step(2);
        ASSERT_EQ(config->getRealSkin(), skin) << "the shop did not pick skin " << skin;
        for (int mode : {1, 3}) {
            ASSERT_NO_FATAL_FAILURE(startRound(mode));
            clearShaft();
            fly(6);
            ASSERT_NO_FATAL_FAILURE(dieAndRestart(false));
            ASSERT_NO_FATAL_FAILURE(backToMenu());
        }
    }

    std::set<std::string> opened;
    for (const harness::Event& event : events("asset")) {
        rapidjson::Document fields;
        fields.Parse(("{" + event.body + "}").c_str());
        ASSERT_FALSE(fields.HasParseError()) << event.body;
        std::string name = fields["name"].GetString();
        if (!fields["path"].IsString()) {
            ADD_FAILURE() << "the game asked for " << name << ", which is not in Resources/";
            continue;
        }
        std::string path = fields["path"].GetString();
        if (path.rfind(dataDir(), 0) == 0) continue;  // the player's own files
        if (path.rfind(kResources, 0) != 0) {
            ADD_FAILURE() << "the game opened " << path << " (for " << name << "), outside Resources/";
            continue;
        }
        opened.insert(path.substr(kResources.size()));
    }
    if (const char* log = std::getenv("WALLHOPPERS_ASSET_LOG")) {
        std::ofstream out(log);
        for (const std::string& name : opened) out << name << "\n";
    }
    const std::set<std::string> listed = readList();
    ASSERT_FALSE(listed.empty()) << "cannot read " << kList;
    for (const std::string& name : opened) {
        EXPECT_EQ(listed.count(name), 1u) << "the game opened " << name << ", not in web/used_assets.txt";
    }
    // The tour reached the shop's portraits, each skin's pictures in both looks, the font and the sounds.
    EXPECT_EQ(opened.count("roles/skinani20_1_11.png"), 1u);
    EXPECT_EQ(opened.count("roles/skinani20_3_10.png"), 1u);
    EXPECT_EQ(opened.count("fonts/font_1_1.png"), 1u);
    EXPECT_EQ(opened.count("music/bj.mp3"), 1u);
}

TEST(UsedAssets, EveryListedFileIsInResources) {
    const std::set<std::string> listed = readList();
    ASSERT_FALSE(listed.empty()) << "cannot read " << kList;
    for (const std::string& name : listed) {
        EXPECT_TRUE(std::filesystem::is_regular_file(kResources + name)) << name << " is listed but not in Resources/";
    }
}

}  // namespace
