// Reference counting and the per-frame autorelease pool.
#include "engine/base/ref.h"

#include <algorithm>
#include <atomic>
#include <cassert>

#include "engine/base/log.h"
#include "engine/base/thread_check.h"

namespace engine {

namespace {
std::atomic<uint64_t> createdObjects{0};
}  // namespace

Ref::Ref() { createdObjects.fetch_add(1, std::memory_order_relaxed); }

Ref::~Ref() = default;

uint64_t Ref::getCreatedCount() { return createdObjects.load(std::memory_order_relaxed); }

void Ref::retain() {
    checkFrameLoopThread("REF: retain");
    ++refCount_;
}

void Ref::release() {
    checkFrameLoopThread("REF: release");
    if (refCount_ == 0) {
        log("REF: release of an object that is already free");
        // A debug build stops here: the caller holds a reference it does not own.
        assert(!"release on a reference count of 0");
        return;
    }
#ifndef NDEBUG
    // The commonest over-release: a create()d object released by a caller that never retained it.
    // The pool would release it again after the frame, so stop while the object is still intact.
    if (refCount_ == 1 && AutoreleasePool::getInstance().contains(this)) {
        log("REF: release of an object whose last reference the autorelease pool holds");
        assert(!"release of an object only the autorelease pool owns");
        return;
    }
#endif
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    checkFrameLoopThread("REF: autorelease");
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

AutoreleasePool& AutoreleasePool::getInstance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::addObject(Ref* object) { objects_.push_back(object); }

void AutoreleasePool::clear() {
    std::vector<Ref*> draining;
    draining.swap(objects_);
    for (Ref* object : draining) object->release();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

}  // namespace engine
