// The bird's movement every frame: gravity, the sideways run, wall bounces, the tilt, the floor of the
// classic mode, the ceiling and automatic scrolling of the other two, the climbed height and score.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/actions/actions.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "game/GameTags.h"

using namespace engine;

namespace {

// The same 195 points above the visible bottom at which init places the bird. Climbing is measured
// from here, and changeDirect compares the bird's height with this value for equality, so the two
// must be computed alike.
float floorHeight() { return Director::getInstance()->getVisibleOrigin().y + 195; }

// The skin shop is open when the modal screen holds the shop.
bool shopOpen(Node* overlay) {
    Node* holder = overlay ? overlay->getChildByName("mode4") : nullptr;
    return holder && holder->getChildByTag(tags::kShopScreen);
}

}  // namespace

// The bounds are exclusive and tested from the top down: a height of exactly 5000 still gives 1.0.
float HelloWorld::getScoreRate(float height) {
    if (height > 25000) return 1.5f;
    if (height > 20000) return 1.4f;
    if (height > 15000) return 1.3f;
    if (height > 10000) return 1.2f;
    if (height > 5000) return 1.1f;
    return 1.0f;
}

void HelloWorld::updateVerticalSpeed(float dt) {
    // Gravity is applied before the caller moves the bird, so the new speed already counts in this
    // frame. A launch ends at the top of its arc, when the speed is no longer positive.
    speedY -= gravity * dt;
    if (isLaunched && speedY <= 0) isLaunched = false;
}

float HelloWorld::sidewaysSpeed() const {
    // The condition groups as (propAOn || isLaunched): either one holds the bird's sideways
    // movement at 0 while speedX keeps its value for afterwards.
    return ConfigureReader::getInstance()->propAOn || isLaunched ? 0.0f : speedX;
}

void HelloWorld::faceWhileFlapping() {
    // A bird without a running action shows a fixed picture whose scale changeDirect has chosen,
    // so it is left alone here.
    if (bird->getNumberOfRunningActions() > 0) bird->setScaleX(speedX > 0 ? 0.8f : -0.8f);
}

void HelloWorld::updateClimb(float y) {
    float floorY = floorHeight();
    int h = static_cast<int>(std::max(y, floorY) - floorY);
    // Keeps the highest point reached, so falling back never lowers the score or the chaser.
    climbHeight = std::max(climbHeight, h);
}

void HelloWorld::updateScore() {
    // The first division is on integers and the result is cut off. A climb of 5000 gives 500 * 1.0
    // / 20 = 25, while 5001 gives 500 * 1.1 / 20 = 27.5, shown as 27M.
    score = static_cast<int>((climbHeight / 10) * getScoreRate(static_cast<float>(climbHeight)) / 20);
    char text[32];
    std::snprintf(text, sizeof text, "%dM", score);
    scoreLabel->setString(text);
    scoreLabel->setColor(ConfigureReader::getInstance()->gameMode == 3 ? Color3B(209, 174, 116) : Color3B(72, 38, 26));
}

// Runs from the end of the opening delay, on the title and ready pages too, until moveLogic1 takes
// over. The order is speed, position, climb and score, tilt, wall bounce, then camera and walls,
// and last the chaser, which is placed from the climb just updated.
void HelloWorld::moveLogic(float dt) {
    updateVerticalSpeed(dt);
    bird->setRotation(0);
    faceWhileFlapping();

    float floorY = floorHeight();
    float y0 = bird->getPositionY();
    Vec2 p = bird->getPosition() + Vec2(sidewaysSpeed(), speedY) * dt;
    // The bird is clamped to the floor, while p.y keeps the unclamped height for the floor test
    // below.
    bird->setPosition(Vec2(p.x, std::max(p.y, floorY)));

    updateClimb(p.y);
    if (isStarted) updateScore();
    if (p.y <= floorY && isStarted) bird->stopAllActions();

    // The tilt is this frame's fall in points, limited to 60, and 0 while rising. A fall of 20
    // gives d = -20, so the rotation is 20 facing right and -20 facing left.
    float d = std::min(0.0f, std::max(-60.0f, bird->getPositionY() - y0));
    bird->setRotation(bird->getScaleX() > 0 ? -d : d);

    changeDirect();
    if (!isOver) {
        cameraLogic();
        wallLogic();
    }

    if (isStarted) {
        if (Node* chaser = getChildByTag(tags::kBottomBlock)) {
            Size visible = Director::getInstance()->getVisibleSize();
            // The chaser stays two visible heights below the best climb and never sinks. With a
            // visible height of 1136 and a climb of 3000 it stands at 728, so a bird falling back
            // to between 678 and 778 is caught.
            chaser->setPositionY(climbHeight - 2 * visible.height);
            cameraLimit = Director::getInstance()->getVisibleOrigin().y - chaser->getPositionY();
            if (std::fabs(chaser->getPositionY() - bird->getPositionY()) < 50) {
                onFail(nullptr, DeathCause::Chaser);
                return;
            }
        }
    } else if (Node* holder = overlay->getChildByName("mode4")) {
        if (Node* page = holder->getChildByName("mode4")) {
            // The light on the ready page follows the bird running underneath. readyShow gives
            // this name to the exploration page's light alone, so the advance page has nothing to
            // move.
            if (Node* light = page->getChildByName("light")) light->setPositionX(p.x);
        }
    }
}

void HelloWorld::moveLogic1(float dt) {
    // The two movement functions must not both run, or gravity and speed would be applied twice a
    // frame. The name must match the one given to schedule in init.
    unschedule("moveLogic");
    updateVerticalSpeed(dt);

    float layerY = getPositionY();
    float scroll = isStarted ? 250.0f : 0.0f;
    // The layer's y falls as the round climbs, so the furthest bound is tested first: at -14000
    // the scroll is 320 points/s.
    if (layerY < -20000) {
        scroll = 380;
    } else if (layerY < -13000) {
        scroll = 320;
    } else if (layerY < -5000) {
        scroll = 280;
    }
    // Before the start this cancels the gravity just added, so the bird runs sideways at a
    // constant height.
    if (!isStarted) speedY = 0;
    faceWhileFlapping();

    ConfigureReader* config = ConfigureReader::getInstance();
    bool held = config->propAOn || isLaunched;
    Vec2 p = bird->getPosition() + Vec2(sidewaysSpeed(), speedY) * dt;
    // During a dash or launch the layer sinks by exactly what the bird rises, so the bird keeps
    // its height on the screen. Otherwise the layer scrolls at its own pace and the bird has to
    // keep up.
    setPositionY(getPositionY() - (held ? speedY : scroll) * dt);
    bird->setPosition(p);
    // The background is a child of the moving layer, so the layer's offset is taken back out: with
    // the layer at -1000 it sits at 1568, which is 568 on the screen.
    background->setPosition(Vec2(320, 568 - getPositionY()));

    updateClimb(p.y);
    updateScore();

    // The bird's y plus the layer's y is its height on the screen. Under the dash or bubble onFail
    // declines, and the test is simply repeated next frame.
    if (bird->getPositionY() + getPositionY() <= 100) onFail(nullptr, DeathCause::Fall);

    Size visible = Director::getInstance()->getVisibleSize();
    // 0.88 is the share of the picture above the bird's anchor, which init sets at 0.12. The
    // ceiling cancels upward speed, but not during a dash or launch, when the layer follows the
    // bird.
    float birdTop = bird->getPositionY() + 0.88f * bird->getContentSize().height;
    if (birdTop >= visible.height - getPositionY() && !held && speedY > 0) speedY = 0;

    changeDirect();
    if (!isOver) wallLogic();

    if (shadeClip) {
        Node* stencil = shadeClip->getStencil();
        if (stencil) {
            stencil->setScaleX(speedX > 0 ? -1.0f : 1.0f);
            // The clip hangs on the overlay, which does not scroll with this layer, so the layer's
            // position is added to the bird's.
            stencil->setPosition(bird->getPosition() + getPosition() + Vec2(speedX > 0 ? 40.0f : -40.0f, 60.0f));
            if (Node* cone = overlay->getChildByName("clipShadow")) {
                cone->setScaleX(stencil->getScaleX());
                cone->setPosition(stencil->getPosition());
            }
        }
    }
}

void HelloWorld::spawnPuff(const Vec2& anchor, bool mirrored) {
    Sprite* puff = Sprite::create("collision1.png");
    puff->setAnchorPoint(anchor);
    puff->setPosition(bird->getPosition() + Vec2(0, 15));
    if (mirrored) puff->setScaleX(-1);
    addChild(puff);
    puff->runAction(Sequence::create(Animate::create(collisionAnimation->clone()), RemoveSelf::create()));
}

void HelloWorld::changeDirect() {
    Director* director = Director::getInstance();
    Vec2 origin = director->getVisibleOrigin();
    float width = director->getVisibleSize().width;
    Vec2 pos = bird->getPosition();
    int set = ConfigureReader::getInstance()->gameMode == 3 ? 3 : 1;
    bool standing = !isStarted || pos.y == floorHeight();

    if (pos.x - 50 <= origin.x) {
        if (!shopOpen(overlay)) playEffect("collision.mp3");
        // The speed is set rather than negated, so a bird still inside the 50-point margin on the
        // next frame keeps heading inwards. After a death sideSpeed is 0, so the bird stays still.
        speedX = static_cast<float>(sideSpeed);
        bird->setScaleX(std::fabs(bird->getScaleX()));
        if (standing) bird->setTexture(skinPicture(set, 9));
        spawnPuff(Vec2(0.5f, 0.5f), true);
    }
    if (pos.x + 50 >= origin.x + width) {
        if (!shopOpen(overlay)) playEffect("collision.mp3");
        speedX = -static_cast<float>(sideSpeed);
        if (standing) {
            // A standing bird turns left by showing picture 10 unmirrored, whereas a flapping one
            // is mirrored with a negative scale.
            bird->setScaleX(std::fabs(bird->getScaleX()));
            bird->setTexture(skinPicture(set, 10));
        } else {
            bird->setScaleX(-std::fabs(bird->getScaleX()));
        }
        spawnPuff(Vec2(0.5f, 0.5f), false);
    }
}

void HelloWorld::changeDirBlock() {
    // Unlike changeDirect this negates the speed, so it must be called once per contact: a second
    // call would turn the bird back towards the block.
    speedX = -speedX;
    playEffect("collision.mp3");
    bool mirrored = false;
    if (speedX <= 0) {
        bird->setScaleX(-std::fabs(bird->getScaleX()));
    } else {
        bird->setScaleX(std::fabs(bird->getScaleX()));
        mirrored = true;
    }
    // Anchored at its side edge, the puff spreads away from the new direction, towards the block
    // just hit; the mirroring picks the side.
    spawnPuff(Vec2(0, 0.5f), mirrored);
}
