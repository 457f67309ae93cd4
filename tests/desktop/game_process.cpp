// Child processes of the desktop tests.
#include "game_process.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace desktop_test {

// Returns in the parent at once, with the child's pid or fork's -1, which wait() passes on as -1.
// The child never returns from here: it becomes the game or leaves through _exit, which skips the
// exit handlers and stdio buffers copied from the test process. Its codes tell the failed step:
// 126 output files or directory, 125 change of user, 127 exec.
pid_t GameProcess::start() {
    std::string out = outputDir + "/stdout.txt", err = outputDir + "/stderr.txt";
    pid_t pid = fork();
    if (pid != 0) return pid;
    // Opened before the chdir, so a relative outputDir still resolves, and before the change of
    // user.
    int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0) _exit(126);
    // Run where the output goes, so whatever the game would write to its working directory is seen.
    if (chdir(outputDir.c_str()) != 0) _exit(126);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    close(outFd);
    close(errFd);
    // Removed before env is applied, so a test can still set either one.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, value] : env) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    // The group goes first: after setuid the process may no longer change it.
    if (asNobody && getuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    std::vector<char*> argv{const_cast<char*>(WALLHOPPERS_EXE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

int GameProcess::wait(pid_t pid, struct rusage* usage) {
    if (pid < 0) return -1;
    int status = 0;
    if (wait4(pid, &status, 0, usage) != pid) return -1;
    // A child killed by signal 9 gives 137.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

std::string GameProcess::stdoutText() const { return readFile(outputDir + "/stdout.txt"); }
std::string GameProcess::stderrText() const { return readFile(outputDir + "/stderr.txt"); }

// A file that can't be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "a\n\nb\n" gives "a", "" and "b": empty lines stay, the final line end adds none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

TempDir::TempDir() {
    char pattern[] = "/tmp/wallhoppers-desktop-XXXXXX";
    if (char* made = mkdtemp(pattern)) path_ = made;
    // Children may run as another user: they need to reach what the tests make here.
    chmod(path_.c_str(), 0777);
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
    // The iterator enters a directory only after the loop body has run for it, so its permissions
    // are opened in time.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
        if (entry.is_directory(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::all, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

// flock locks belong to the open file, so a lock this process holds through another descriptor
// counts too. A missing file counts as not held.
bool lockIsHeld(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held) flock(fd, LOCK_UN);
    close(fd);
    return held;
}

}  // namespace desktop_test
