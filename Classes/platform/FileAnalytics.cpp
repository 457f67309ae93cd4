// Analytics reports as JSON lines, written off the frame loop.
#include "platform/FileAnalytics.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "engine/base/log.h"
#include "engine/base/private_file.h"
#include "engine/base/trace.h"

namespace {

// A null value becomes the bare word null and never reaches quote, so a missing label stays
// distinct from an empty one.
std::string field(const char* key, const char* value) {
    return engine::trace::quote(key) + ":" + (value ? engine::trace::quote(value) : "null");
}

// Wall-clock time, so stamps can step back when the system clock is changed; the order of lines in
// the file is the order in which they were queued.
long long unixMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The thread starts inside the initializer list. writer_ is the last member declared, so the
// mutex, queue and flags that writerLoop uses already exist by then; it must stay last.
FileAnalytics::FileAnalytics(std::string path, uint64_t rotateBytes)
    : path_(std::move(path)), rotateBytes_(rotateBytes), writer_([this] { writerLoop(); }) {}

FileAnalytics::~FileAnalytics() {
    {
        // The flag is set under the lock so that the writer cannot check its condition, miss the
        // change and then sleep through the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void FileAnalytics::startWithAppKey(const char* appKey, const char* channel) {
    RecordingAnalytics::startWithAppKey(appKey, channel);
    report(field("op", "start") + "," + field("appKey", appKey) + "," + field("channel", channel));
}

void FileAnalytics::applicationDidEnterBackground() {
    RecordingAnalytics::applicationDidEnterBackground();
    report(field("op", "background"));
    // Blocks the caller until the background line and all reports queued before it have been
    // through the writer.
    flush();
}

void FileAnalytics::applicationWillEnterForeground() {
    RecordingAnalytics::applicationWillEnterForeground();
    report(field("op", "foreground"));
}

void FileAnalytics::event(const char* id, const char* label) {
    RecordingAnalytics::event(id, label);
    report(field("op", "event") + "," + field("id", id) + "," + field("label", label));
}

void FileAnalytics::startLevel(const char* level) {
    RecordingAnalytics::startLevel(level);
    report(field("op", "startLevel") + "," + field("level", level));
}

void FileAnalytics::failLevel(const char* level) {
    RecordingAnalytics::failLevel(level);
    report(field("op", "failLevel") + "," + field("level", level));
}

// Takes ready-made JSON pairs without braces and adds the time, as in
// {"t":1000,"op":"event","id":"a","label":null}. The text is built before the lock is taken, and
// the count rises together with the queue so that flush can tell which lines it waits for.
void FileAnalytics::report(const std::string& members) {
    std::string line = "{\"t\":" + std::to_string(unixMillis()) + "," + members + "}\n";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(line));
        ++queuedCount_;
    }
    // The writer and callers of flush wait on the same condition variable. Waking just one could
    // pick a flusher whose count is not reached and leave the writer asleep.
    changed_.notify_all();
}

void FileAnalytics::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // With 5 reports queued so far, this waits for a written count of 5 and ignores later ones.
    // Lines that could not be written are counted too, so an unwritable file does not hang the
    // caller.
    uint64_t target = queuedCount_;
    changed_.wait(lock, [&] { return writtenCount_ >= target; });
}

// Leaves only a request: the writer makes the switch before its next batch, so lines still queued
// at that moment go to the new path. Of two moves made before the writer wakes, the last one wins.
void FileAnalytics::moveTo(std::string path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        movedPath_ = std::move(path);
        moved_ = true;
    }
    changed_.notify_all();
}

void FileAnalytics::writerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || moved_ || !queue_.empty(); });
        // A stop ends the loop only when nothing is queued and no move is pending, so the last
        // reports are still handled.
        if (queue_.empty() && stopping_ && !moved_) break;
        std::deque<std::string> batch;
        // Taking the whole queue in one swap keeps the lock short; the file work below runs
        // unlocked while new reports queue up.
        batch.swap(queue_);
        bool moved = moved_;
        if (moved) path_ = movedPath_;
        moved_ = false;
        lock.unlock();
        if (moved && file_) {
            std::fclose(file_);
            file_ = nullptr;
            failed_ = false;
        }
        for (const std::string& line : batch) writeLine(line);
        if (file_) std::fflush(file_);
        lock.lock();
        // Counted only after the fflush, since flush treats the count as proof that stdio's buffer
        // has been emptied.
        writtenCount_ += batch.size();
        changed_.notify_all();
    }
    lock.unlock();
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

bool FileAnalytics::openFile() {
    file_ = engine::private_file::fopen(path_, "a");
    engine::private_file::tighten(path_ + ".1");  // the rotated copy an older build may have left readable
    if (!file_) {
        // With no file open, each later line tries again; failed_ keeps this message from being
        // repeated for each of them.
        if (!failed_) engine::log("ANALYTICS: cannot write %s; reports are not kept", path_.c_str());
        failed_ = true;
        return false;
    }
    struct stat info;
    // Append mode keeps what an earlier run wrote, so its bytes must count towards the rotation
    // limit.
    size_ = fstat(fileno(file_), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return true;
}

void FileAnalytics::writeLine(const std::string& line) {
    if (!file_ && !openFile()) return;
    // With a limit of 1048576 and 1048500 bytes present, a 76-byte line still fits and a 77-byte
    // line rotates. An empty file takes a line of any length, since rotating it would gain
    // nothing.
    if (size_ > 0 && size_ + line.size() > rotateBytes_) {
        // Full: the current file becomes the previous one (replacing the older) and a new one starts.
        std::fclose(file_);
        file_ = nullptr;
        std::string previous = path_ + ".1";
        if (std::rename(path_.c_str(), previous.c_str()) != 0) {
            engine::log("ANALYTICS: cannot rotate %s; starting it again", path_.c_str());
            // Without the removal, the append-mode open below would continue the full file, and
            // the next line would try to rotate again.
            std::remove(path_.c_str());
        }
        if (!openFile()) return;
    }
    if (std::fwrite(line.data(), 1, line.size(), file_) == line.size()) size_ += line.size();
}
