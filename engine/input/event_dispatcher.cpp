// Touch delivery: the queue drained at frame start, the priority order, claiming and swallowing, and
// listener lists that stay valid while handlers add or remove listeners (or nodes).
#include "engine/input/event_dispatcher.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/reserve_ahead.h"
#include "engine/input/event_listener_touch.h"
#include "engine/input/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace engine {

// Turns queued touches into handler calls and hands keys and wheel notches straight to keyboard
// listeners. Touches from other threads wait in queue_ until dispatchQueuedTouches swaps them out
// and passes them one by one to dispatchTouch, which finds the Touch for the id, builds
// candidates_ in priority order and calls the handlers. Both kinds of delivery rank nodes through
// wanted_ and drawOrder_. The counters dispatching_ and keyDispatching_ mark a walk in progress:
// while one is up, new listeners of that kind wait in a second list and removed ones are only
// marked, and both are settled when the walk ends.
EventDispatcher::~EventDispatcher() {
    removeAllEventListeners();
    releaseRemoved();
    releaseRemovedKeyboardListeners();
    for (Touch* touch : touches_) touch->release();
    // The spare is not in touches_, so the loop above has not given up its reference.
    if (spareTouch_) spareTouch_->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListenerTouchOneByOne* listener, Node* node) {
    if (!listener || !node) {
        log("INPUT: scene-graph listener without a listener or a node");
        return;
    }
    registerListener(listener, node, 0);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListenerTouchOneByOne* listener, int priority) {
    if (!listener) {
        log("INPUT: fixed-priority listener is null");
        return;
    }
    // sortForDispatch tells fixed listeners apart by sign alone, so a 0 would land in the group
    // after the scene graph.
    if (priority == 0) {
        log("INPUT: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    registerListener(listener, nullptr, priority);
}

// Takes the one reference that releaseRemoved later gives back for this entry. Removal clears
// registered_ at once, so a handler may remove a listener and register it again in the same
// dispatch: the old marked entry and the new one in added_ then hold a reference each.
void EventDispatcher::registerListener(EventListenerTouchOneByOne* listener, Node* node, int priority) {
    if (listener->registered_) {
        log("INPUT: a listener can be registered only once");
        return;
    }
    listener->retain();
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = priority;
    listener->claimed_.reserve(4);  // a few fingers at once claim without allocating
    // The number from nextOrder_ makes earlier registrations go first among equal fixed
    // priorities, and also among listeners on the same node, which share one rank.
    Entry entry{listener, node, priority, nextOrder_++, false};
    // Listeners added during a dispatch join after it, so the walk never sees its list change.
    (dispatching_ ? added_ : entries_).push_back(entry);
    reserveScratch();
}

void EventDispatcher::reserveScratch() {
    // Done when a listener joins, so that joining the added ones and every dispatch find room.
    size_t touch = entries_.size() + added_.size();
    size_t keys = keyEntries_.size() + keyAdded_.size();
    reserveAhead(entries_, touch);
    reserveAhead(keyEntries_, keys);
    // wanted_ and drawOrder_ serve touches and keys in turn, so they need room for the larger
    // group, not the sum: 3 touch and 5 keyboard listeners ask for 5.
    size_t most = std::max(touch, keys);
    reserveAhead(wanted_, most);
    reserveAhead(drawOrder_, most);
    reserveAhead(ranks_, touch);
    reserveAhead(candidates_, touch);
}

// Removal has two steps: the entry is marked here, and the reference is released by
// releaseRemoved, at once or, during a dispatch, when the walk is over. The listener whose handler
// is running therefore keeps its reference until then, even if it removes itself.
void EventDispatcher::removeEventListener(EventListenerTouchOneByOne* listener) {
    if (!listener) return;
    bool found = false;
    for (auto* list : {&entries_, &added_}) {
        for (Entry& entry : *list) {
            if (entry.listener == listener && !entry.removed) {
                entry.removed = true;
                found = true;
            }
        }
    }
    // A listener that has no live entry here keeps its flags and claims as they are.
    if (!found) return;
    listener->registered_ = false;
    listener->node_ = nullptr;
    listener->claimed_.clear();
    if (!dispatching_) releaseRemoved();
}

// Marks the node's entries of both kinds. Each kind is then released by its own counter: during a
// touch walk the keyboard entries can go at once while the touch entries wait. A marked entry
// still holds the node pointer, so code must test removed before it uses the node.
void EventDispatcher::removeEventListenersForTarget(Node* node) {
    if (!node) return;
    for (auto* list : {&keyEntries_, &keyAdded_}) {
        for (KeyEntry& entry : *list) {
            if (entry.node != node || entry.removed) continue;
            entry.removed = true;
            entry.listener->registered_ = false;
            entry.listener->node_ = nullptr;
        }
    }
    if (!keyDispatching_) releaseRemovedKeyboardListeners();
    bool found = false;
    for (auto* list : {&entries_, &added_}) {
        for (Entry& entry : *list) {
            if (entry.node == node && !entry.removed) {
                entry.removed = true;
                entry.listener->registered_ = false;
                entry.listener->node_ = nullptr;
                entry.listener->claimed_.clear();
                found = true;
            }
        }
    }
    if (found && !dispatching_) releaseRemoved();
}

void EventDispatcher::removeAllEventListeners() {
    for (auto* list : {&keyEntries_, &keyAdded_}) {
        for (KeyEntry& entry : *list) {
            if (entry.removed) continue;
            entry.removed = true;
            entry.listener->registered_ = false;
            entry.listener->node_ = nullptr;
        }
    }
    if (!keyDispatching_) releaseRemovedKeyboardListeners();
    for (auto* list : {&entries_, &added_}) {
        for (Entry& entry : *list) {
            if (entry.removed) continue;
            entry.removed = true;
            entry.listener->registered_ = false;
            entry.listener->node_ = nullptr;
            entry.listener->claimed_.clear();
        }
    }
    if (!dispatching_) releaseRemoved();
}

// Must not run during a touch walk, because candidates_ refers to entries by index and erasing
// would shift them. A partition is used because it keeps the removed entries intact at the tail,
// where their listeners can still be read and released before the erase.
void EventDispatcher::releaseRemoved() {
    for (auto* list : {&entries_, &added_}) {
        auto keep = std::stable_partition(list->begin(), list->end(), [](const Entry& e) { return !e.removed; });
        for (auto it = keep; it != list->end(); ++it) it->listener->release();
        list->erase(keep, list->end());
    }
}

// Looks at touch listeners only, including those still waiting in added_; keyboard listeners do
// not count.
bool EventDispatcher::hasListenersForTarget(const Node* node) const {
    for (auto* list : {&entries_, &added_}) {
        for (const Entry& entry : *list) {
            if (entry.node == node && !entry.removed) return true;
        }
    }
    return false;
}

size_t EventDispatcher::getListenerCount() const {
    size_t count = 0;
    for (auto* list : {&entries_, &added_}) {
        for (const Entry& entry : *list) count += entry.removed ? 0 : 1;
    }
    return count;
}

// --- queue ----------------------------------------------------------------------------------

void EventDispatcher::queue(Event::TouchPhase phase, int id, const Vec2& location) {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back({phase, id, location});
}

void EventDispatcher::queueTouchBegan(int id, const Vec2& location) { queue(Event::TouchPhase::BEGAN, id, location); }
void EventDispatcher::queueTouchMoved(int id, const Vec2& location) { queue(Event::TouchPhase::MOVED, id, location); }
void EventDispatcher::queueTouchEnded(int id, const Vec2& location) { queue(Event::TouchPhase::ENDED, id, location); }
void EventDispatcher::queueTouchCancelled(int id, const Vec2& location) {
    queue(Event::TouchPhase::CANCELLED, id, location);
}

void EventDispatcher::dispatchQueuedTouches() {
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        if (queue_.empty()) return;
        // The swap keeps the lock short and lets handlers queue touches without blocking on it.
        // Such touches go into queue_, now the emptied buffer of the previous drain, and wait for
        // the next one.
        delivering_.swap(queue_);
    }
    for (const QueuedTouch& touch : delivering_) {
        if (deliveryObserver_) deliveryObserver_(touch.phase, touch.id, touch.location);
        dispatchTouch(touch.phase, touch.id, touch.location);
    }
    // Must be empty before the next swap, or the touches just delivered would go back into queue_
    // and be delivered again.
    delivering_.clear();
}

// Empties only the waiting queue; a batch already swapped into delivering_ and the touches in
// touches_ are left alone.
void EventDispatcher::discardQueuedTouches() {
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.clear();
}

// --- delivery -------------------------------------------------------------------------------

Touch* EventDispatcher::touchFor(Event::TouchPhase phase, int id, const Vec2& location) {
    for (Touch* touch : touches_) {
        if (touch->getId() != id) continue;
        if (phase == Event::TouchPhase::BEGAN) {
            touch->begin(id, location);
        } else {
            touch->moveTo(location);
        }
        return touch;
    }
    if (phase != Event::TouchPhase::BEGAN) return nullptr;  // never began (or began while we dropped it)
    if (touches_.size() >= kMaxActiveTouches) {
        if (!refusedTouch_) {
            log("INPUT: %zu touches are down at once; touch %d and any later one past that are ignored",
                touches_.size(), id);
        }
        refusedTouch_ = true;
        return nullptr;
    }
    // The reference held by spareTouch_ passes to touches_ here, so the count needs no change.
    Touch* touch = spareTouch_ ? spareTouch_ : new Touch();
    spareTouch_ = nullptr;
    touch->begin(id, location);
    touches_.push_back(touch);
    return touch;
}

// Asked again just before each handler call, since an earlier handler in the same walk may have
// removed or disabled this listener or paused its node. The removed test comes first so that the
// node of a removed entry is not touched.
bool EventDispatcher::isDeliverable(const Entry& entry) const {
    if (entry.removed || !entry.listener->enabled_) return false;
    if (!entry.node) return true;
    return entry.node->isRunning() && !entry.node->isPaused();
}

void EventDispatcher::collectDrawOrder(Node* node, uint32_t& visitIndex) {
    // The same walk as drawing (children below zero, the node, the rest), visible or not: a
    // handler decides for itself whether an invisible node takes touches. Every node counts for the
    // visit index; only the wanted ones are kept, which keeps their order among themselves.
    const auto& children = node->getChildren();
    size_t i = 0;
    // Stops at the first child not below zero, so it relies on the children being ordered by local
    // z. With children at -1, 0 and 2, and no grandchildren, the child at -1 gets index 0, the
    // node 1, and the others 2 and 3.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collectDrawOrder(children[i], visitIndex);
    uint32_t index = visitIndex++;
    if (std::binary_search(wanted_.begin(), wanted_.end(), node)) {
        drawOrder_.push_back({node->getGlobalZOrder(), index, node});
    }
    for (; i < children.size(); ++i) collectDrawOrder(children[i], visitIndex);
}

// Expects the caller to have filled wanted_. Sorting it is what makes the binary search in
// collectDrawOrder valid. With no running scene drawOrder_ stays empty, so no scene-graph listener
// is reached.
void EventDispatcher::sortDrawOrder() {
    std::sort(wanted_.begin(), wanted_.end());
    wanted_.erase(std::unique(wanted_.begin(), wanted_.end()), wanted_.end());
    drawOrder_.clear();
    if (Scene* scene = Director::getInstance()->getRunningScene()) {
        uint32_t visitIndex = 0;
        collectDrawOrder(scene, visitIndex);
    }
    // Global z outranks the visit order: nodes visited as 0, 1 and 2 with global z 1, 0 and 0 end
    // up drawn as 1, 2, 0.
    std::sort(drawOrder_.begin(), drawOrder_.end(), [](const Ranked& a, const Ranked& b) {
        if (a.globalZ != b.globalZ) return a.globalZ < b.globalZ;
        return a.visitIndex < b.visitIndex;
    });
}

void EventDispatcher::sortForDispatch() {
    candidates_.clear();
    wanted_.clear();
    for (const Entry& entry : entries_) {
        if (entry.node && !entry.removed) wanted_.push_back(entry.node);
    }

    ranks_.clear();
    if (!wanted_.empty()) {
        sortDrawOrder();
        for (uint32_t rank = 0; rank < drawOrder_.size(); ++rank) ranks_.push_back({drawOrder_[rank].node, rank});
        // Reordered by node address so that each entry can find its rank with a binary search; the
        // rank itself keeps the drawing position.
        std::sort(ranks_.begin(), ranks_.end(), [](const NodeRank& a, const NodeRank& b) { return a.node < b.node; });
    }

    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        if (entry.removed) continue;
        if (entry.node) {
            auto it = std::lower_bound(ranks_.begin(), ranks_.end(), entry.node,
                                       [](const NodeRank& r, const Node* n) { return r.node < n; });
            if (it == ranks_.end() || it->node != entry.node) continue;  // not in the running scene
            // Negating the rank puts the last drawn first in an ascending sort: ranks 0, 1 and 2
            // become keys 0, -1 and -2, and -2 is asked first. Fixed priorities keep their value,
            // so -5 goes before -1.
            candidates_.push_back({1, -int64_t(it->rank), entry.order, i});
        } else {
            candidates_.push_back({entry.fixedPriority < 0 ? 0 : 2, entry.fixedPriority, entry.order, i});
        }
    }
    std::sort(candidates_.begin(), candidates_.end(), [](const Candidate& a, const Candidate& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.key != b.key) return a.key < b.key;
        return a.order < b.order;
    });
}

void EventDispatcher::dispatchTouch(Event::TouchPhase phase, int id, const Vec2& location) {
    if (dispatching_) {
        // A handler that injects a touch: deliver it next frame rather than re-enter the walk.
        queue(phase, id, location);
        return;
    }
    Touch* touch = touchFor(phase, id, location);
    if (!touch) return;
    // Keeps the touch alive to the end of this call, as finishTouch may give up the list's
    // reference. finishTouch also counts on this reference when it tests for 2.
    touch->retain();

    if (phase == Event::TouchPhase::BEGAN) {
        // A new touch with a reused id: forget claims left by one that ended unseen.
        for (Entry& entry : entries_) entry.listener->unclaim(id);
    }

    // Only the handler calls depend on this. Touches are still tracked and finished while delivery
    // is disabled, so touches_ stays in step with the fingers.
    if (enabled_) {
        ++dispatching_;
        sortForDispatch();
        event_.reset(phase);
        // entries_ keeps its size during the walk: additions wait in added_, removals only mark.
        for (const Candidate& candidate : candidates_) {
            Entry& entry = entries_[candidate.index];
            if (!isDeliverable(entry)) continue;
            EventListenerTouchOneByOne* listener = entry.listener;
            // A handler may remove its own node with clean-up; the rest of the call still needs it.
            RetainForCall keepNode(entry.node);
            event_.setCurrentTarget(entry.node);
            if (phase == Event::TouchPhase::BEGAN) {
                // Without a began handler a listener cannot claim, so it hears nothing of the
                // later phases either.
                if (!listener->onTouchBegan) continue;
                bool claimed = listener->onTouchBegan(touch, &event_);
                if (!claimed) {
                    if (event_.isStopped()) break;
                    continue;
                }
                if (!entry.removed) listener->claim(id);
            } else {
                if (!listener->hasClaimed(id)) continue;
                if (phase == Event::TouchPhase::MOVED) {
                    if (listener->onTouchMoved) listener->onTouchMoved(touch, &event_);
                } else {
                    // The claim is dropped before the handler runs, so hasClaimed already returns
                    // false inside it.
                    listener->unclaim(id);
                    auto& handler =
                        phase == Event::TouchPhase::ENDED ? listener->onTouchEnded : listener->onTouchCancelled;
                    if (handler) handler(touch, &event_);
                }
            }
            // A listener that declined a began does not get here, so its swallow setting blocks
            // nothing. For later phases a claimer does, even when its handler for that phase is
            // empty.
            if (listener->swallow_ || event_.isStopped()) break;
        }
        --dispatching_;
        for (Entry& entry : added_) entries_.push_back(entry);
        // Cleared before releaseRemoved, which walks both lists: a listener added and removed in
        // the same dispatch would otherwise be in both and be released twice.
        added_.clear();
        releaseRemoved();
    }

    if (phase == Event::TouchPhase::ENDED || phase == Event::TouchPhase::CANCELLED) finishTouch(touch);
    touch->release();
}

void EventDispatcher::finishTouch(Touch* touch) {
    auto it = std::find(touches_.begin(), touches_.end(), touch);
    if (it == touches_.end()) return;
    touches_.erase(it);
    // A claimer that could not be told (paused, disabled) forgets it too: claims stay among the
    // touches that are down, so no list grows with touches that are over.
    for (auto* list : {&entries_, &added_}) {
        for (Entry& entry : *list) entry.listener->unclaim(touch->getId());
    }
    // Held only by the list and this delivery: nobody can see it change, so it is kept for reuse.
    if (!spareTouch_ && touch->getReferenceCount() == 2) {
        spareTouch_ = touch;
    } else {
        touch->release();
    }
}

// --- keys and the wheel -----------------------------------------------------------------------

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListenerKeyboard* listener, Node* node) {
    if (!listener || !node) {
        log("INPUT: keyboard listener without a listener or a node");
        return;
    }
    if (listener->registered_) {
        log("INPUT: a listener can be registered only once");
        return;
    }
    listener->retain();
    listener->registered_ = true;
    listener->node_ = node;
    (keyDispatching_ ? keyAdded_ : keyEntries_).push_back({listener, node, false});
    reserveScratch();
}

void EventDispatcher::removeEventListener(EventListenerKeyboard* listener) {
    if (!listener || !listener->registered_) return;
    for (auto* list : {&keyEntries_, &keyAdded_}) {
        for (KeyEntry& entry : *list) {
            if (entry.listener == listener) entry.removed = true;
        }
    }
    listener->registered_ = false;
    listener->node_ = nullptr;
    if (!keyDispatching_) releaseRemovedKeyboardListeners();
}

void EventDispatcher::releaseRemovedKeyboardListeners() {
    for (auto* list : {&keyEntries_, &keyAdded_}) {
        // Keyboard entries carry no order number: their position in the list decides who is asked
        // first on one node, so the partition has to be stable.
        auto keep = std::stable_partition(list->begin(), list->end(), [](const KeyEntry& e) { return !e.removed; });
        for (auto it = keep; it != list->end(); ++it) it->listener->release();
        list->erase(keep, list->end());
    }
}

// A listener without a key handler counts as not handling the key, and the next one below is
// asked.
bool EventDispatcher::dispatchKey(KeyCode key) {
    return dispatchToKeyboardListeners(
        [key](EventListenerKeyboard* listener) { return listener->onKeyPressed && listener->onKeyPressed(key); });
}

bool EventDispatcher::dispatchMouseScroll(float notches) {
    return dispatchToKeyboardListeners([notches](EventListenerKeyboard* listener) {
        return listener->onMouseScroll && listener->onMouseScroll(notches);
    });
}

bool EventDispatcher::dispatchToKeyboardListeners(const std::function<bool(EventListenerKeyboard*)>& deliver) {
    // A nested key delivery would rebuild wanted_ and drawOrder_ while the outer loop walks them.
    // Unlike a nested touch, the key is not queued, and the caller gets false as if nobody had
    // handled it.
    if (dispatching_ || keyDispatching_) {
        log("INPUT: a key sent from inside an input handler is dropped");
        return false;
    }
    if (!enabled_ || keyEntries_.empty()) return false;
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) return false;

    wanted_.clear();
    for (const KeyEntry& entry : keyEntries_) {
        if (!entry.removed) wanted_.push_back(entry.node);
    }
    sortDrawOrder();

    ++keyDispatching_;
    bool handled = false;
    // Topmost first. A handler may remove nodes: an entry's node is only touched while the entry
    // is still registered, which a node's clean-up ends.
    for (auto rank = drawOrder_.rbegin(); rank != drawOrder_.rend() && !handled; ++rank) {
        // Listeners on the same node are asked in registration order, and the first that returns
        // true ends both loops.
        for (size_t i = 0; i < keyEntries_.size() && !handled; ++i) {
            KeyEntry& entry = keyEntries_[i];
            if (entry.node != rank->node || entry.removed || !entry.listener->enabled_) continue;
            if (!entry.node->isRunning() || entry.node->isPaused()) continue;
            RetainForCall keepNode(entry.node);
            RetainForCall keepListener(entry.listener);
            handled = deliver(entry.listener);
        }
    }
    --keyDispatching_;
    for (KeyEntry& entry : keyAdded_) keyEntries_.push_back(entry);
    keyAdded_.clear();
    releaseRemovedKeyboardListeners();
    return handled;
}

}  // namespace engine
