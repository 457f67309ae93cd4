// The per-frame walk over every node's actions. Removals during the walk only clear slots; the actions
// and targets they held are released once the walk is over, so nothing a call-back does can free the
// action that is running or the node it runs on.
#include "engine/actions/action_manager.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/base/thread_check.h"
#include "engine/scene/node.h"

namespace engine {

ActionManager::~ActionManager() {
    removeAllActions();
    for (Element* element : spare_) delete element;
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto found = index_.find(target);
    return found == index_.end() ? nullptr : found->second;
}

ActionManager::Element* ActionManager::obtain(Node* target, bool paused) {
    if (Element* element = find(target)) return element;
    Element* element;
    if (spare_.empty()) {
        element = new Element();
    } else {
        element = spare_.back();
        spare_.pop_back();
    }
    element->target = target;
    element->paused = paused;
    element->removed = false;
    target->retain();
    elements_.push_back(element);
    index_.emplace(target, element);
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
    if (action == stepping_) steppingAbandoned_ = true;
    // The action may be the one being stepped right now; it dies after the walk.
    graveyard_.push_back(action);
    dirty_ = true;
}

void ActionManager::retire(Element* element) {
    // Called when the element has no live slot left; it leaves the index at once so that a new action
    // on the same node starts a fresh element, and its target is released by collect().
    if (element->removed) return;
    element->removed = true;
    index_.erase(element->target);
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
            releasingTargets_.push_back(element->target);
            element->target = nullptr;
            spare_.push_back(element);
            element = nullptr;
        }
    }
    elements_.erase(std::remove(elements_.begin(), elements_.end(), nullptr), elements_.end());
    dirty_ = false;

    // Swapped buffers keep their capacity: a warm manager does not allocate here.
    releasingActions_.swap(graveyard_);
    for (Action* action : releasingActions_) action->release();
    releasingActions_.clear();
    for (Node* target : releasingTargets_) target->release();
    releasingTargets_.clear();
    collecting_ = false;
}

}  // namespace engine
