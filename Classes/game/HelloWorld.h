// The game layer: the world of a round (the bird, the walls, the spawned obstacles) and the screens
// of the game scene, which all live in one scene. Split by concern over several .cpp files:
// HelloWorldScene (build, taps, trail), HelloWorldMenu (title and menu), and the round's logic.
#pragma once

#include <string>

#include "engine/base/ref_ptr.h"
#include "engine/notify/notification_center.h"
#include "engine/scene/layer.h"
#include "game/DeathCause.h"
#include "game/GameRandom.h"
#include "game/Trail.h"

namespace engine {
class Sprite;
class Label;
class Node;
class Animation;
class Sequence;
class RepeatForever;
class ClippingNode;
class EventListenerTouchOneByOne;
class Scene;
class Touch;
class Event;
}  // namespace engine

class HelloWorld : public engine::Layer {
public:
    static engine::Scene* createScene();
    static HelloWorld* create();
    HelloWorld();
    ~HelloWorld() override;
    bool init() override;

    engine::Vec2 getBirdPos() const;
    engine::Vec2 getBirdOffset() const;

    // Per-frame and periodic functions, scheduled by name.
    void motionLogic(float dt);
    void moveLogic(float dt);
    void moveLogic1(float dt);
    void blockLogic(float dt);

    // Movement, camera and walls.
    void changeDirect();
    void changeDirBlock();
    float getScoreRate(float height);
    void cameraLogic();
    void wallLogic();

    // Spawning.
    int getGroupCount();

    // Power-ups and the launcher pen's hand-over.
    void setPropA();
    void setPropB();
    void setPropC();
    void handlePush(bool caught);
    void backPush(bool stopSideways, bool unused);
    // Seconds until retracted walls come back: 1.7 crossings of the visible height at the bird's
    // sideways speed, or at the usual 440 points/s while it stands still sideways.
    static double retractionDelay(float visibleHeight, float sidewaysSpeed);
    static constexpr double kUsualSideSpeed = 440.0;

    // Death and the screens that follow. The caller says what it was (an obstacle names its own
    // kind); a death that happens records it in deathCause.
    void onFail(engine::Node* obstacle, DeathCause cause);
    void showEnd();
    void rateUs();

    // Title and menu.
    void showStart();
    void showMenu();
    void aniEffect();
    // True when `worldPoint` is on a menu button that is still sliding in (it takes no click then).
    bool isOnSlidingMenuButton(const engine::Vec2& worldPoint) const;
    void transitionShow(const engine::Vec2& point, engine::Node* screen);
    void onClick(engine::Ref* sender);
    engine::Node* readyShow();

    void skinChanged(engine::Ref* object);

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);

    // Fields, in the order the rest of the game knows them.
    engine::Sprite* bird = nullptr;
    float speedX = 440.0f;
    float speedY = 0;
    float gravity = 2600.0f;
    engine::Sprite* background = nullptr;
    int sideSpeed = 440;
    int jumpSpeed = 850;
    int leftNextY = 1000, rightNextY = 1200;
    engine::Node* leftPanel = nullptr;
    engine::Node* rightPanel = nullptr;
    engine::RefPtr<engine::RepeatForever> flapAction;
    engine::RefPtr<engine::Animation> collisionAnimation;
    engine::RefPtr<engine::Sequence> deathAnimation;
    engine::ObserverConnection skinObserver;  // "SkinChange" while the layer lives
    int climbHeight = 0;
    int score = 0;
    bool isOver = false;
    engine::Label* scoreLabel = nullptr;
    bool waitFirstTap = false;
    bool isLaunched = false;
    int roundCoins = 0;
    engine::Node* leftWallLayer = nullptr;
    engine::Node* rightWallLayer = nullptr;
    engine::Node* middleLayer = nullptr;
    int leftGroupIndex = 0, rightGroupIndex = 0;
    int leftGroupSize = 2, rightGroupSize = 1;
    int middleNextY = 1000;
    int coinsBeforeItem = 3;
    engine::ClippingNode* shadeClip = nullptr;
    engine::Node* overlay = nullptr;
    bool isStarted = false;
    engine::EventListenerTouchOneByOne* touchListener = nullptr;
    bool isReady = false;
    float cameraLine = 0;
    float cameraLimit = 0;
    DeathCause deathCause = DeathCause::None;  // what ended the round, once isOver

    GameRandom random;
    Trail trail{this};  // the bird's trail, shed by motionLogic

    // "skinani<skin>_<set>_<number>.png" for the selected skin.
    static std::string skinPicture(int set, int number);

private:
    void playEffect(const char* file) const;

    void updateVerticalSpeed(float dt);
    float sidewaysSpeed() const;
    void faceWhileFlapping();
    void updateClimb(float y);
    void updateScore();
    void spawnPuff(const engine::Vec2& anchor, bool mirrored);

    void setFlapAction(int set);
    void hideTitle();
    void addGhost();
    void startSpawning();
    void switchToScrolling();
    void startCommonRound();
    void startAdvanceRound();
    void startExplorationRound();
    void backToMenu();

    void spawnMiddleObject();
    void spawnWallBlock(bool left);
    int wallGap(int nextY);
};
