// The test's PostgreSQL cluster (see postgres_cluster.h).
#include "postgres_cluster.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the cluster script as a child with its standard output on a pipe and waits for its first
// line, which fills either address_ or problem_. The child then lives as long as the object, and
// the destructor ends it.
extern char** environ;

namespace harness {

PostgresCluster::PostgresCluster() {
    int out[2];
    if (pipe(out) != 0) {
        problem_ = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string script = std::string(WALLHOPPERS_RESOURCES_DIR) + "/../tools/leaderboard-server/pg_cluster.py";
    const char* argv[] = {"/usr/bin/python3", script.c_str(), nullptr};
    int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read below would never see the end of the pipe if
    // the script died silently.
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        pid_ = -1;
        problem_ = "cannot run " + script;
        return;
    }
    // The first line: "POSTGRES: postgresql://..." or "POSTGRES: unavailable: <why>".
    std::string line;
    char c;
    while (line.size() < 300 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::string marker = "POSTGRES: ";
    std::string said = line.rfind(marker, 0) == 0 ? line.substr(marker.size()) : "pg_cluster.py said '" + line + "'";
    if (said.rfind("postgresql://", 0) == 0) {
        address_ = said;
    } else {
        problem_ = said;
    }
}

PostgresCluster::~PostgresCluster() {
    // Without a child pid_ is -1, and kill(-1, ...) would signal every process the user may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);  // the script stops the server and removes its directory
    // Returns once the script has exited, so its cleanup is over and no zombie remains.
    waitpid(pid_, nullptr, 0);
}

}  // namespace harness
