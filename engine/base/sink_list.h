// A process-wide list of call-backs (log sinks, trace listeners) that threads may call, add to and
// remove from at the same time. remove() returns only once no other thread is inside that call-back,
// so its owner may die right after; a call-back may remove itself or others from inside a call.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

template <class Fn>
class SinkList {
public:
    int add(Fn fn) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto entry = std::make_shared<Entry>();
        entry->id = nextId_++;
        entry->fn = std::move(fn);
        entries_.push_back(std::move(entry));
        return entries_.back()->id;
    }

    void remove(int id) {
        std::unique_lock<std::mutex> lock(mutex_);
        auto found = std::find_if(entries_.begin(), entries_.end(), [id](const auto& e) { return e->id == id; });
        if (found == entries_.end()) return;
        std::shared_ptr<Entry> entry = *found;
        entries_.erase(found);
        entry->removed = true;
        // Calls of this thread's own (a call-back removing itself) are not waited for.
        const auto& mine = calling();
        const long own = std::count(mine.begin(), mine.end(), entry.get());
        idle_.wait(lock, [&] { return entry->calls == own; });
    }

    bool empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.empty();
    }

    // Calls every call-back present at the start that has not been removed by the time its turn comes.
    template <class... Args>
    void call(const Args&... args) {
        std::vector<std::shared_ptr<Entry>> snapshot;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            snapshot = entries_;
        }
        for (const auto& entry : snapshot) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (entry->removed) continue;
                ++entry->calls;
            }
            calling().push_back(entry.get());
            entry->fn(args...);
            calling().pop_back();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                --entry->calls;
            }
            idle_.notify_all();
        }
    }

private:
    struct Entry {
        int id = 0;
        Fn fn;
        long calls = 0;  // under mutex_
        bool removed = false;
    };
    // The entries this thread is inside of, innermost last.
    static std::vector<const Entry*>& calling() {
        static thread_local std::vector<const Entry*> stack;
        return stack;
    }

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::shared_ptr<Entry>> entries_;
    int nextId_ = 1;
};

}  // namespace engine
