// A PostgreSQL cluster of a test's own (tools/leaderboard-server/pg_cluster.py as a child process:
// initdb into a temporary directory, a free port of 127.0.0.1), stopped and removed at the end.
#pragma once

#include <sys/types.h>

#include <string>

namespace harness {

class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // "postgresql://lb@127.0.0.1:PORT/postgres", or "" when no cluster came up.
    const std::string& address() const { return address_; }
    // Why there is none ("unavailable: ..." when PostgreSQL is not installed).
    const std::string& problem() const { return problem_; }
    bool installed() const { return problem_.rfind("unavailable: no ", 0) != 0; }

private:
    pid_t pid_ = -1;
    std::string address_;
    std::string problem_;
};

}  // namespace harness
