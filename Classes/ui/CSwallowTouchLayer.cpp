// Modal touch barrier.
#include "ui/CSwallowTouchLayer.h"

#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_keyboard.h"
#include "engine/input/event_listener_touch.h"
#include "engine/scene/director.h"
#include "engine/ui/button.h"

using namespace engine;

// Registers one swallowing touch listener bound to this node, whose answer at touch-down decides
// whether the touch stops here or goes on to what lies below.
CSwallowTouchLayer* CSwallowTouchLayer::create(int) { return createWithInit<CSwallowTouchLayer>(); }

CSwallowTouchLayer::~CSwallowTouchLayer() = default;

bool CSwallowTouchLayer::init() {
    if (!Layer::init()) return false;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    dispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](KeyCode key) { return key == KeyCode::ESCAPE && onBackKey(); };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    return true;
}

// Asked anew at each touch-down, so hiding the layer lets touches through without removing the
// listener.
bool CSwallowTouchLayer::onTouchBegan(Touch*, Event*) { return isVisible(); }

void CSwallowTouchLayer::onTouchEnded(Touch*, Event*) {}

bool CSwallowTouchLayer::onBackKey() {
    if (!isVisible()) return false;
    ui::Button* button = backButton_.get();
    // A tap could land on a button still dropping in, but a key cannot aim: it waits for the button
    // to settle, so it never presses what the player cannot see in place yet.
    if (button && button->getNumberOfRunningActions() == 0) button->performClick();
    return true;
}
