// Modal touch barrier.
#include "ui/CSwallowTouchLayer.h"

#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_touch.h"
#include "engine/scene/director.h"

using namespace engine;

// Registers one swallowing touch listener bound to this node, whose answer at touch-down decides
// whether the touch stops here or goes on to what lies below.
CSwallowTouchLayer* CSwallowTouchLayer::create(int) { return createWithInit<CSwallowTouchLayer>(); }

CSwallowTouchLayer::~CSwallowTouchLayer() = default;

bool CSwallowTouchLayer::init() {
    if (!Layer::init()) return false;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// Asked anew at each touch-down, so hiding the layer lets touches through without removing the
// listener.
bool CSwallowTouchLayer::onTouchBegan(Touch*, Event*) { return isVisible(); }

void CSwallowTouchLayer::onTouchEnded(Touch*, Event*) {}
