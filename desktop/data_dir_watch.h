// Keeps the data directory the run's own while the game runs. A directory removed (or replaced)
// under a running game is made again, its lock taken again and the store written from memory, so
// nothing of the session is lost; when another copy of the game took the new directory's lock in
// the meantime, this copy keeps its values in memory and writes nothing there.
//
// The check is one stat of the lock file compared with the file this run has locked. It runs
// before every store write (so no value is written into a removed file, where it would be lost)
// and once a second of the frame loop (so a copy started after the removal finds the directory
// locked again within a second, and the log and analytics files follow the new directory even
// when nothing is stored).
#pragma once

#include <mutex>
#include <string>

#include "desktop/data_dir.h"
#include "desktop/log_output.h"

namespace runner {

class DataDirWatch {
public:
    // Watches `dir`, locked with `lock`, whose log goes to `log`. The checks run from here on, until
    // the watch is destroyed (before a scratch directory is removed). Only one watch at a time.
    DataDirWatch(const std::string& dir, DataDirLock* lock, LogOutput* log);
    ~DataDirWatch();
    DataDirWatch(const DataDirWatch&) = delete;
    DataDirWatch& operator=(const DataDirWatch&) = delete;

    void check();

private:
    enum class State { Watching, Yielded, Lost };
    void repair();
    void giveUp(State state, const std::string& line);

    std::mutex mutex_;
    std::string dir_;
    DataDirLock* lock_;
    LogOutput* log_;
    State state_ = State::Watching;
    std::string scratch_;  // where the run's other files go once the directory is not its own
};

// For the frame loops: the active watch's check, at most once a second (a clock read otherwise).
// Nothing without a watch (the tests' in-process runs).
void checkDataDirEverySecond();

}  // namespace runner
