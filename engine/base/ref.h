// Reference counting for engine objects: create() hands back an autoreleased object, parents and
// containers retain, the pool drains once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Ref {
public:
    virtual ~Ref();

    void retain();
    void release();
    // Gives the caller's reference to the current pool; it is released when the pool drains.
    Ref* autorelease();
    unsigned getReferenceCount() const { return refCount_; }
    // Objects constructed so far in the process, on any thread (the allocation checks tell apart the
    // frames that make a node, an action or any other engine object).
    static uint64_t getCreatedCount();

protected:
    Ref();
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

private:
    unsigned refCount_ = 1;
};

// One pool per process, drained by the Director after every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& getInstance();
    void addObject(Ref* object);
    // Releases every object added so far; objects autoreleased during the drain wait for the next one.
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return objects_.size(); }

private:
    std::vector<Ref*> objects_;
};

// Keeps an object alive for a scope: a node's own update or handler may remove it with clean-up,
// and the rest of that call must still find it in memory. Null is allowed.
class RetainForCall {
public:
    explicit RetainForCall(Ref* object) : object_(object) {
        if (object_) object_->retain();
    }
    ~RetainForCall() {
        if (object_) object_->release();
    }
    RetainForCall(const RetainForCall&) = delete;
    RetainForCall& operator=(const RetainForCall&) = delete;

private:
    Ref* object_;
};

// The two-phase construction every engine type uses: allocate, init(), autorelease; null if init fails.
template <class T, class... Args>
T* createWithInit(Args&&... args) {
    T* object = new T();
    if (object->init(static_cast<Args&&>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace engine

// In a reference-counted class: its constructors are protected, and create() (through
// createWithInit) is the one way to make one.
#define ENGINE_CREATED_WITH_INIT     \
    template <class T_, class... A_> \
    friend T_* ::engine::createWithInit(A_&&...)
