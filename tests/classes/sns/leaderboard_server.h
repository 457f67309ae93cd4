// Runs tools/leaderboard-server as a child process on a free port of 127.0.0.1 with its own SQLite
// file (or a given PostgreSQL database), tells it how to misbehave, and reads what it received and
// stored. Servers started with one directory share its session key, as processes of one deployment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace harness {

class LeaderboardServer {
public:
    struct Request {
        int action = 0;
        std::string body;  // the form text as received (file parts as "<N bytes>")
    };

    struct Answer {
        long status = 0;  // the HTTP status, 0 when there was no answer
        std::string body;
        std::string cookie;  // "LBSESSION=..." when the answer set one
    };

    // Starts the server with its database in dir (or at database, a postgresql:// address) and the
    // session key dir/session.key (made when missing); extra goes on its command line. running()
    // tells whether it came up. The server stops when the calling thread ends.
    explicit LeaderboardServer(const std::string& dir, const std::string& database = "",
                               const std::vector<std::string>& extra = {});
    ~LeaderboardServer();
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    bool running() const { return pid_ > 0 && port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // "http://127.0.0.1:PORT/services/"
    std::string baseUrl() const;
    const std::string& databasePath() const { return dbPath_; }

    // POSTs a form to an action path under the base URL, with a Cookie header when cookie is set.
    Answer post(const std::string& path, const std::string& form, const std::string& cookie = "") const;
    // GETs a path under the base URL.
    Answer get(const std::string& path) const;

    // POSTs a control command, e.g. {"faults":[{"action":"getscore27.action","mode":"nonjson"}]} or
    // {"clear":true}; true when the server took it.
    bool control(const std::string& json);
    // One fault rule for one action path ("*" for all); extra is more JSON members, e.g. "\"errcode\":6".
    bool fault(const std::string& path, const std::string& mode, const std::string& extra = "");
    // Answers the next request to path with this body, once.
    bool answerOnce(const std::string& path, const std::string& body);
    bool clearFaults() { return control("{\"clear\":true}"); }

    // Every request this process received so far, in order.
    std::vector<Request> requests() const;
    std::vector<Request> requests(int action) const;
    // Rows of a query on the server's database, each column as text ("NULL" for null); on PostgreSQL
    // through psql.
    std::vector<std::vector<std::string>> query(const std::string& sql) const;

private:
    std::string dbPath_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace harness
