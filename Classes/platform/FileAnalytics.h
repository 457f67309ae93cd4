// The desktop's analytics SDK: every report (not the ticks) becomes one JSON line appended to a file
// in the data directory by a background writer, so the frame never waits on the disk. The file is
// flushed when the app goes to the background and when the SDK ends, and rotated at 1 MiB (the
// previous file is kept as "<name>.1").
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Analytics.h"

class FileAnalytics : public RecordingAnalytics {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr uint64_t kRotateBytes = 1024 * 1024;

    // `path` is the file to append to; the writer starts at once.
    explicit FileAnalytics(std::string path, uint64_t rotateBytes = kRotateBytes);
    ~FileAnalytics() override;  // writes and flushes what is queued, then ends the writer

    void startWithAppKey(const char* appKey, const char* channel) override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void event(const char* id, const char* label) override;
    void startLevel(const char* level) override;
    void failLevel(const char* level) override;

    // Blocks until every report queued so far is written and flushed to the file.
    void flush();
    // Reports from now on go to a file opened anew at `path` (the data directory was made again,
    // or is no longer this run's); the file written so far is closed.
    void moveTo(std::string path);

private:
    void report(const std::string& members);
    void writerLoop();
    bool openFile();
    void writeLine(const std::string& line);

    std::string path_;  // the writer's after construction (moveTo hands it a new one)
    uint64_t rotateBytes_;
    FILE* file_ = nullptr;  // writer thread only
    uint64_t size_ = 0;     // writer thread only
    bool failed_ = false;   // writer thread only: logged once

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    uint64_t queuedCount_ = 0, writtenCount_ = 0;
    bool stopping_ = false;
    std::string movedPath_;  // set by moveTo, taken by the writer
    bool moved_ = false;
    std::thread writer_;
};
