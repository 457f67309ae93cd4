// The snapping carousel: the drag with its clamps, the glide on release, and the per-frame scale
// and current cell.
#include "ui/CListView.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/actions.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener_touch.h"
#include "engine/input/touch.h"
#include "engine/scene/director.h"
#include "game/GameTags.h"

using namespace engine;

CListView* CListView::create(Size size, CListViewDelegate* delegate) {
    return createWithInit<CListView>(size, delegate);
}

CListView::~CListView() = default;

bool CListView::init(Size size, CListViewDelegate* delegate) {
    if (!Node::init()) return false;
    if (!delegate) log("Assert failed: delegate must be non_null! (Classes/CListView)");
    delegate_ = delegate;
    size_ = size;
    setContentSize(size);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    container_ = Node::create();
    addChild(container_);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    // A touch taken from us (the window lost focus) must not leave the row between two cells.
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    scheduleUpdate();
    return true;
}

float CListView::cellWidth() const { return delegate_ ? delegate_->sizeForCell().width : 0; }

float CListView::centredX(int index) const { return kCentreX - cellWidth() * (index + 0.5f); }

// A view as wide as the 640-point design width, resting on the centre line, has its left edge at the
// screen's 0, so the row's screen x is the container's own. A narrower view (a tall phone shows less
// than the design width) starts its margin further right, and the container is shifted back by it.
float CListView::rowOffset() const { return kCentreX - getAnchorPointInPoints().x; }

float CListView::rowX() const { return container_->getPositionX() + rowOffset(); }

void CListView::setRowX(float x) { container_->setPositionX(x - rowOffset()); }

void CListView::addItem(Node* cell) {
    if (!cell) return;
    cell->setPosition(Vec2(cellWidth() * (itemCount_ + 0.5f), 0));
    container_->addChild(cell, 0, tags::kListCellBase + itemCount_);
    ++itemCount_;
}

void CListView::setDefaultCellIndex(int index) {
    currentCell_ = index;
    setRowX(centredX(index));
    if (delegate_) delegate_->listDidScrollFinish(this);
}

bool CListView::onTouchBegan(Touch*, Event*) {
    // A finger takes over from a key step still gliding.
    if (stepTarget_ >= 0) {
        container_->stopActionByTag(tags::kListStepAction);
        stepTarget_ = -1;
    }
    return true;
}

void CListView::onTouchMoved(Touch* touch, Event*) {
    float x = rowX() + touch->getDelta().x;
    if (x >= 280) x = 280;
    float minimum = 290 - cellWidth() * (itemCount_ - 0.5f);
    if (x <= minimum) x = minimum;
    setRowX(x);
}

void CListView::onTouchEnded(Touch*, Event*) {
    if (currentCell_ < 0 || currentCell_ >= itemCount_) log("Assert failed: _currentCell error (Classes/CListView)");
    glideTo(centredX(currentCell_), tags::kListSnapAction);
}

void CListView::scrollByCells(int cells) {
    if (itemCount_ <= 0) return;
    int from = stepTarget_ >= 0 ? stepTarget_ : currentCell_;
    stepTarget_ = std::clamp(from + cells, 0, itemCount_ - 1);
    container_->stopActionByTag(tags::kListSnapAction);
    container_->stopActionByTag(tags::kListStepAction);
    glideTo(centredX(stepTarget_), tags::kListStepAction);
}

void CListView::glideTo(float x, int tag) {
    Action* glide =
        Sequence::create(EaseSineOut::create(MoveTo::create(0.1f, Vec2(x - rowOffset(), container_->getPositionY()))),
                         CallFunc::create([this, tag]() {
                             if (tag == tags::kListStepAction) stepTarget_ = -1;
                             if (delegate_) delegate_->listDidScrollFinish(this);
                         }));
    glide->setTag(tag);
    container_->runAction(glide);
}

void CListView::update(float) {
    int before = currentCell_;
    const float threshold = 0.5f;
    for (int i = 0; i < itemCount_; ++i) {
        Node* cell = container_->getChildByTag(tags::kListCellBase + i);
        if (!cell) break;
        float d = std::fabs(container_->convertToWorldSpace(cell->getPosition()).x - kCentreX);
        if (d < 90) {
            float s = 1 - d / 150;
            if (s > threshold) currentCell_ = i;
            cell->setScale(s);
        } else {
            cell->setScale(0.5f);
        }
    }
    if (currentCell_ != before && delegate_) delegate_->listDidScrollFinish(this);
}
