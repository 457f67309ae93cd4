// The per-frame walk over every node's actions. Removals during the walk only clear slots; the actions
// and targets they held are released once the walk is over, so nothing a call-back does can free the
// action that is running or the node it runs on.
#include "engine/actions/action_manager.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/base/reserve_ahead.h"
#include "engine/base/log.h"
#include "engine/base/thread_check.h"
#include "engine/scene/node.h"

namespace engine {

ActionManager::~ActionManager() {
    removeAllActions();
    std::vector<Element*> owned(spare_);
    for (const auto& entry : index_) owned.push_back(entry.second);
    owned.insert(owned.end(), elements_.begin(), elements_.end());
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
    for (Element* element : owned) delete element;
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto found = index_.find(target);
    if (found == index_.end()) return nullptr;
    Element* element = found->second;
    return element->listed && !element->removed ? element : nullptr;
}

ActionManager::Element* ActionManager::freshElement() {
    if (!spare_.empty()) {
        Element* element = spare_.back();
        spare_.pop_back();
        return element;
    }
    ++elementCount_;
    // Any number of the elements owned can be listed, releasing their targets or spare at once.
    reserveAhead(elements_, elementCount_);
    reserveAhead(releasingTargets_, elementCount_);
    reserveAhead(spare_, elementCount_);
    return new Element();
}

ActionManager::Element* ActionManager::obtain(Node* target, bool paused) {
    Element* element;
    auto found = index_.find(target);
    if (found == index_.end()) {
        element = freshElement();
        index_.emplace(target, element);
    } else {
        element = found->second;
        if (element->listed && !element->removed) return element;
        if (element->listed) {
            // Retired earlier in this frame and not yet collected: the target starts again at the end
            // of the order, with an element of its own.
            element = freshElement();
            found->second = element;
        }
    }
    element->target = target;
    element->paused = paused;
    element->listed = true;
    element->removed = false;
    target->retain();
    elements_.push_back(element);
    return element;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        log("ACTIONS: addAction without an action or a target");
        return;
    }
    if (action->managed_) {
        log("ACTIONS: the action is already running; run a clone of it instead");
        return;
    }
    Element* element = obtain(target, paused);
    action->retain();
    action->managed_ = true;
    ++liveActions_;
    // Every live action may be removed before the next collect: the graveyard keeps room for all
    // (made ahead when actions are made; this covers a manager that is not the Director's).
    reserveAhead(graveyard_, graveyard_.size() + liveActions_);
    const bool fresh = walking_ || holding_;
    element->slots.push_back(Slot{action, fresh});
    freshSlots_ = freshSlots_ || fresh;
    action->startWithTarget(target);
}

void ActionManager::removeSlot(Element* element, size_t index) {
    Action* action = element->slots[index].action;
    if (!action) return;
    element->slots[index].action = nullptr;
    action->managed_ = false;
    --liveActions_;
    if (action == stepping_) steppingAbandoned_ = true;
    // The action may be the one being stepped right now; it dies after the walk.
    graveyard_.push_back(action);
    dirty_ = true;
}

void ActionManager::retire(Element* element) {
    // Called when the element has no live slot left; it is no longer found at once, so that a new
    // action on the same node starts over at the end of the order, and its target is released by
    // collect().
    if (element->removed) return;
    element->removed = true;
    dirty_ = true;
}

void ActionManager::removeAllActions() {
    for (Element* element : elements_) {
        if (element->removed) continue;
        for (size_t i = 0; i < element->slots.size(); ++i) removeSlot(element, i);
        retire(element);
    }
    if (!walking_) collect();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    checkFrameLoopThread("ACTIONS: removeAllActionsFromTarget");
    Element* element = find(target);
    if (!element) return;
    for (size_t i = 0; i < element->slots.size(); ++i) removeSlot(element, i);
    retire(element);
    if (!walking_) collect();
}

void ActionManager::prepareAction(size_t alive) {
    // The graveyard only ever holds actions still in memory (it keeps them so).
    reserveAhead(graveyard_, alive);
}

void ActionManager::prepareTarget(Node* target) {
    if (!target || index_.count(target)) return;
    Element* element = freshElement();
    element->target = target;
    element->slots.reserve(1);
    index_.emplace(target, element);
}

void ActionManager::forgetTarget(Node* target) {
    removeAllActionsFromTarget(target);
    auto found = index_.find(target);
    // A listed element still holds the target, so it cannot be the one going away; leave it alone.
    if (found == index_.end() || found->second->listed) return;
    delete found->second;
    --elementCount_;
    index_.erase(found);
}

void ActionManager::removeAction(Action* action) {
    checkFrameLoopThread("ACTIONS: removeAction");
    if (!action || !action->managed_) return;
    Element* element = find(action->getTarget());
    if (!element) return;
    for (size_t i = 0; i < element->slots.size(); ++i) {
        if (element->slots[i].action == action) {
            removeSlot(element, i);
            break;
        }
    }
    if (!walking_) collect();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t i = 0; i < element->slots.size(); ++i) {
        Action* action = element->slots[i].action;
        if (action && action->getTag() == tag) {
            removeSlot(element, i);
            break;
        }
    }
    if (!walking_) collect();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* element = find(target);
    if (!element) return;
    for (size_t i = 0; i < element->slots.size(); ++i) {
        Action* action = element->slots[i].action;
        if (action && action->getTag() == tag) removeSlot(element, i);
    }
    if (!walking_) collect();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Element* element = find(target);
    if (!element) return nullptr;
    for (const Slot& slot : element->slots) {
        if (slot.action && slot.action->getTag() == tag) return slot.action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Element* element = find(target);
    if (!element) return 0;
    return std::count_if(element->slots.begin(), element->slots.end(), [](const Slot& s) { return s.action; });
}

ssize_t ActionManager::getNumberOfRunningActions() const {
    ssize_t count = 0;
    for (const auto& entry : index_) count += getNumberOfRunningActionsInTarget(entry.first);
    return count;
}

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    Element* element = find(target);
    return element && element->paused;
}

std::vector<Node*> ActionManager::pauseAllRunningActions() {
    std::vector<Node*> paused;
    for (Element* element : elements_) {
        if (element->removed || element->paused) continue;
        element->paused = true;
        paused.push_back(element->target);
    }
    return paused;
}

void ActionManager::resumeTargets(const std::vector<Node*>& targets) {
    for (Node* target : targets) resumeTarget(target);
}

void ActionManager::update(float dt) {
    checkFrameLoopThread("ACTIONS: update");
    if (walking_) {
        log("ACTIONS: ActionManager::update called from inside an action; ignored");
        return;
    }
    walking_ = true;
    // By index: elements and slots appended during the walk are fresh and wait for the next frame.
    for (size_t e = 0; e < elements_.size(); ++e) {
        Element* element = elements_[e];
        for (size_t i = 0; i < element->slots.size(); ++i) {
            if (element->removed || element->paused) break;
            Slot& slot = element->slots[i];
            Action* action = slot.action;
            if (!action || slot.fresh) continue;
            stepping_ = action;
            steppingAbandoned_ = false;
            action->step(dt);
            stepping_ = nullptr;
            // The step may have removed the action, its target, or added to this element's slots.
            if (element->slots[i].action != action) continue;
            if (action->isDone()) {
                action->stop();
                // stop() can itself remove the action.
                if (element->slots[i].action == action) removeSlot(element, i);
            }
        }
    }
    walking_ = false;
    holding_ = false;
    collect();
}

void ActionManager::endHold() {
    holding_ = false;
    if (!walking_) collect();
}

void ActionManager::collect() {
    // Inside a frame's hold, a removal (a node cleaned up after starting an action) must not let the
    // actions started so far in this frame take a step in it; update() clears them when it ends.
    if (freshSlots_ && !holding_) {
        freshSlots_ = false;
        for (Element* element : elements_) {
            for (Slot& slot : element->slots) slot.fresh = false;
        }
    }
    // Releasing below can run destructors that call back into the manager; their removals are only
    // recorded and collected on the next call.
    if (!dirty_ || collecting_) return;
    collecting_ = true;
    dirty_ = false;

    for (Element*& element : elements_) {
        auto& slots = element->slots;
        slots.erase(std::remove_if(slots.begin(), slots.end(), [](const Slot& s) { return !s.action; }), slots.end());
        if (slots.empty()) retire(element);
        if (element->removed) {
            Node* target = element->target;
            releasingTargets_.push_back(target);
            element->listed = false;
            element->removed = false;
            auto found = index_.find(target);
            if (found == index_.end() || found->second != element) {
                // The target started over with another element while this one waited.
                element->target = nullptr;
                spare_.push_back(element);
            }  // else it stays in the index, idle, until the target gets an action again or dies
            element = nullptr;
        }
    }
    elements_.erase(std::remove(elements_.begin(), elements_.end(), nullptr), elements_.end());
    dirty_ = false;

    // By index: a destructor run by a release may remove (and so bury) further actions, which are
    // released here too, or add actions, which may grow the lists. Their room is kept between frames.
    for (size_t i = 0; i < graveyard_.size(); ++i) graveyard_[i]->release();
    graveyard_.clear();
    for (size_t i = 0; i < releasingTargets_.size(); ++i) releasingTargets_[i]->release();
    releasingTargets_.clear();
    collecting_ = false;
}

}  // namespace engine
