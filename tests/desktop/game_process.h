// Runs the real `wallhoppers` executable as a child process with a chosen environment, its output
// kept in files, optionally as an unprivileged user (a read-only directory means nothing to root).
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace desktop_test {

struct GameProcess {
    std::vector<std::string> args;  // after the executable
    // Variables to set (a value) or remove (nullopt) in the child's environment.
    std::map<std::string, std::optional<std::string>> env;
    bool asNobody = false;
    std::string outputDir;  // where stdout.txt and stderr.txt go

    pid_t start();
    // Waits for the child; its exit code, or 128 + signal. With usage, also what the child used
    // (ru_maxrss: its peak resident size in KiB).
    static int wait(pid_t pid, struct rusage* usage = nullptr);
    int run() { return wait(start()); }
    std::string stdoutText() const;
    std::string stderrText() const;
};

std::string readFile(const std::string& path);

// True once some process holds the lock on the file (our own try would then fail).
bool lockIsHeld(const std::string& path);
// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace desktop_test
