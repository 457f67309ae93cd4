// The leaderboard server child process for tests: spawn, port discovery, control and database reads.
#include "leaderboard_server.h"

#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// Starts the Python leaderboard script as a child process, learns its port from the first line it
// prints, and ends it in the destructor. Tests steer it by posting JSON to its control address and
// read what it received from its SQLite file, which both processes open. The constructor throws
// nothing on failure but leaves pid_ or port_ unset, so running() has to be checked before
// anything else is used. POSIX leaves the declaration of environ to the program; it is passed on
// so that the child inherits the test's environment.
extern char** environ;

namespace harness {
namespace {

std::string scriptPath() {
    return std::string(WALLHOPPERS_RESOURCES_DIR) + "/../tools/leaderboard-server/leaderboard_server.py";
}

// libcurl takes any return value other than the size it offered as an error and aborts the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up do not compare as negative and end up in the
    // control character branch; they pass through unchanged.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

}  // namespace

LeaderboardServer::LeaderboardServer(const std::string& dir) : dbPath_(dir + "/leaderboard.sqlite") {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order they are added: the pipe has to become standard output before
    // its original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string script = scriptPath();
    const char* argv[] = {"/usr/bin/python3", script.c_str(), "--port", "0", "--db", dbPath_.c_str(), nullptr};
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own copy of the write end, a child that died without printing
    // would never give end of file, and the read loop below would hang.
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        return;
    }
    pid_ = pid;
    // The first line says where it listens: "LEADERBOARD: listening on http://127.0.0.1:PORT/services/".
    std::string line;
    char c;
    while (line.size() < 200 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const char* marker = "127.0.0.1:";
    size_t at = line.find(marker);
    if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + std::strlen(marker));
}

LeaderboardServer::~LeaderboardServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Reaps the child, so that no zombie stays behind and the process is gone when the destructor
    // returns.
    waitpid(pid_, &status, 0);
}

std::string LeaderboardServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/services/"; }

bool LeaderboardServer::control(const std::string& json) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    std::string answer;
    std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/__control";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // libcurl keeps only the pointer, so json has to live until the transfer is done; setting this
    // also makes the request a POST.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(json.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // libcurl reports success for an HTTP error status too, hence both checks.
    return code == CURLE_OK && status == 200;
}

// fault("*", "errcode", "\"errcode\":6") posts
// {"faults":[{"action":"*","mode":"errcode","errcode":6}]}. The extra text goes in unquoted, so it
// has to be valid JSON members without a leading comma.
bool LeaderboardServer::fault(const std::string& path, const std::string& mode, const std::string& extra) {
    std::string rule = "{\"action\":" + jsonQuote(path) + ",\"mode\":" + jsonQuote(mode);
    if (!extra.empty()) rule += "," + extra;
    return control("{\"faults\":[" + rule + "}]}");
}

bool LeaderboardServer::answerOnce(const std::string& path, const std::string& body) {
    // The body travels as a JSON string, so an answer that is itself JSON gets its quotes escaped
    // here.
    return fault(path, "body", "\"count\":1,\"body\":" + jsonQuote(body));
}

// An unopenable database or SQL that does not compile gives no rows, just like an empty result.
std::vector<std::vector<std::string>> LeaderboardServer::query(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(dbPath_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A failed open can still hand out a handle that needs closing; closing null does nothing.
        sqlite3_close(db);
        return rows;
    }
    // The server may be writing at this moment; wait up to two seconds for its lock before giving
    // up.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                row.push_back(
                    text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, i)))
                         : "NULL");
            }
            rows.push_back(row);
        }
    }
    // The statement has to go first, as sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::vector<LeaderboardServer::Request> LeaderboardServer::requests() const {
    std::vector<Request> out;
    for (const auto& row : query("SELECT action, body FROM requests ORDER BY id"))
        out.push_back({std::atoi(row[0].c_str()), row[1]});
    return out;
}

std::vector<LeaderboardServer::Request> LeaderboardServer::requests(int action) const {
    std::vector<Request> out;
    for (const Request& request : requests())
        if (request.action == action) out.push_back(request);
    return out;
}

}  // namespace harness
