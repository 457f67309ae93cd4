// Runs the actions of every node, once per frame, in the order the nodes got their first action.
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "engine/base/ref.h"

namespace engine {

class Action;
class Node;

// Each target is retained while it has actions, so an action can remove its own target (with
// clean-up) from a call-back mid-step: the node lives until the walk ends. Changes during update()
// are safe: removed actions are never stepped again.
//
// Timing: an action started during a frame (a touch handler, an update, a timer, a posted function or
// another action's call-back) gets its first step in the next frame, so a delay of d seconds started at
// frame N ends exactly at frame N + 60 d. The Director opens that window with holdNewActions() at the
// start of a frame; update() closes it. Actions added between frames (or by a scene switch, which runs
// after the actions) get their first step in the next frame as well.
//
// A target's paused state lives with its actions: adding to a target that already has actions keeps
// its state; pauseTarget on a target without actions does nothing.
//
// Bookkeeping is made when a node is made and kept until it is destroyed: a node's entry is idle
// while it has no action, so running one on it (even a kept action, the first time) allocates
// nothing, and the lists the walk uses grow only when a node or an action is created.
class ActionManager : public Ref {
public:
    ActionManager() = default;
    ~ActionManager() override;

    // Retains the action and the target and starts the action on it. An action already running (on
    // this or another node) is refused with one log line; run a clone instead.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    // A node is being made: its idle entry, with room for an action, is made with it.
    void prepareTarget(Node* target);
    // An action is being made, `alive` of them now in memory: the lists keep room to remove them all.
    void prepareAction(size_t alive);
    // The target is being destroyed: its actions are removed and its idle entry freed.
    void forgetTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;
    ssize_t getNumberOfRunningActions() const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    // Pauses every target that is not paused and returns them, for resumeTargets.
    std::vector<Node*> pauseAllRunningActions();
    void resumeTargets(const std::vector<Node*>& targets);

    // From now until the end of the next update(), added actions wait for the update after it.
    void holdNewActions() { holding_ = true; }
    // Ends the hold without a step (a frame that stops before its actions): what was added during it
    // advances in the next update.
    void endHold();
    // One frame: steps every action of every target that is not paused, then ends the hold.
    void update(float dt);

    // True while a step is under way whose action has been removed by one of its own members (a
    // call-back that stops it or removes its node): containers then drive no further members.
    static bool isCurrentStepAbandoned() { return stepping_ && steppingAbandoned_; }

private:
    struct Slot {
        Action* action;  // null once removed
        bool fresh;      // added during the current frame: first step next frame
    };
    // An element is live (in elements_, target retained), retired (still in elements_ until the next
    // collect, no longer found) or idle (only in index_, target not retained, slots empty).
    struct Element {
        Node* target = nullptr;
        std::vector<Slot> slots;
        bool paused = false;
        bool listed = false;   // in elements_
        bool removed = false;  // retired: leaves elements_ at the next collect
    };

    // The target's live element, or null.
    Element* find(const Node* target) const;
    Element* obtain(Node* target, bool paused);
    Element* freshElement();
    void removeSlot(Element* element, size_t index);
    void retire(Element* element);
    void collect();

    std::vector<Element*> elements_;                   // first-action order of the live (and retired) elements
    std::unordered_map<const Node*, Element*> index_;  // live and idle elements by target
    std::vector<Element*> spare_;                      // elements a target left for a fresh one while retired
    size_t elementCount_ = 0;                          // elements owned, wherever they are
    size_t liveActions_ = 0;
    std::vector<Action*> graveyard_;  // removed since the last collect, released by it
    std::vector<Node*> releasingTargets_;
    bool walking_ = false;
    bool holding_ = false;
    bool collecting_ = false;
    // The action being stepped by any manager (there is one per frame loop, on its thread).
    static inline Action* stepping_ = nullptr;
    static inline bool steppingAbandoned_ = false;
    bool dirty_ = false;       // slots or elements to collect
    bool freshSlots_ = false;  // slots added during the frame
};

}  // namespace engine
