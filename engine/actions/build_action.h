// Internal: the two-phase construction of engine actions (allocate, initialise, autorelease).
#pragma once

namespace engine {

// `init` receives the new object and returns whether it is usable; it is a lambda written inside the
// class's own create() so that it may reach private members. Null (object destroyed) on failure.
template <class T, class Init>
T* buildAction(Init init) {
    T* action = new T();
    if (!init(*action)) {
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

}  // namespace engine
