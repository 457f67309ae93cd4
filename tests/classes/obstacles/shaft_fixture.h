// A game scene with its own frame functions stopped, so that a test places the bird and the shaft's
// objects by hand and steps only their own updates.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/director.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

class ShaftTest : public harness::GameHarness {
public:
    ConfigureReader* config = ConfigureReader::getInstance();
    HelloWorld* game = nullptr;

    // A fresh scene with the bird held still; every power-up off.
    HelloWorld* freshScene(int mode = 1) {
        config->gameMode = mode;
        config->propAOn = config->propBOn = config->propCOn = false;
        game = openReadyGameScene();
        game->unscheduleAllCallbacks();
        effectsBefore_ = playedEffects().size();
        for (engine::Node* layer : {game->leftWallLayer, game->rightWallLayer, game->middleLayer}) {
            layer->setVisible(true);
        }
        return game;
    }

protected:
    void SetUp() override {
        GameHarness::SetUp();
        freshScene();
    }

private:
    size_t effectsBefore_ = 0;

public:
    template <class T>
    T* put(T* object, engine::Node* layer, const engine::Vec2& position) {
        object->scene = game;
        object->setPosition(position);
        layer->addChild(object);
        return object;
    }
    template <class T>
    T* putMiddle(T* object, const engine::Vec2& position) {
        return put(object, game->middleLayer, position);
    }

    // Puts the bird so that its deadly-contact point (position + (0, 48)) is at `point`.
    void deadlyPointAt(const engine::Vec2& point) { game->bird->setPosition(point - engine::Vec2(0, 48)); }
    // Puts the bird so that its pickup point (position + half its height) is at `point`.
    void pickupPointAt(const engine::Vec2& point) {
        game->bird->setPosition(point - engine::Vec2(0, game->bird->getContentSize().height / 2));
    }
    // Far from everything placed near the start.
    void birdAway() { game->bird->setPosition(engine::Vec2(320, -5000)); }

    // Plays of `file` since the current scene was opened.
    int played(const std::string& file) const {
        std::vector<std::string> all = playedEffects();
        int n = 0;
        for (size_t i = effectsBefore_; i < all.size(); ++i) n += all[i] == file;
        return n;
    }
    static engine::Vec2 origin() { return engine::Director::getInstance()->getVisibleOrigin(); }
    static engine::Size visible() { return engine::Director::getInstance()->getVisibleSize(); }
};
