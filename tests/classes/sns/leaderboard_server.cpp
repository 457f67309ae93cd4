// The leaderboard server child process for tests: spawn, port discovery, control and database reads.
#include "leaderboard_server.h"

#include <curl/curl.h>
#include <strings.h>
#include <glob.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// Runs the leaderboard server script as a child process and talks to it over loopback HTTP. The
// constructor provides a key file, spawns Python with a pipe as its stdout and takes the port from
// the first line printed; the HTTP calls build their URLs from that port, so they need a
// successful start. The fault calls send JSON rules through control(), while query() goes past the
// server and reads its database directly, with psql or SQLite depending on dbPath_. The destructor
// stops the child and reaps it.
extern char** environ;

namespace harness {
namespace {

std::string scriptPath() {
    return std::string(WALLHOPPERS_RESOURCES_DIR) + "/../tools/leaderboard-server/leaderboard_server.py";
}

// libcurl may hand over a body in several pieces, so each is appended. Returning any other count
// than the bytes given would abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// libcurl calls this once per header line. "Set-Cookie: a=b; Path=/" leaves "a=b" in out, and a
// later Set-Cookie line replaces an earlier one. Header names are compared without regard to case.
size_t collectCookie(char* data, size_t size, size_t count, void* out) {
    std::string line(data, size * count);
    const std::string name = "set-cookie: ";
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
        line = line.substr(name.size());
        *static_cast<std::string*>(out) = line.substr(0, line.find_first_of(";\r\n"));
    }
    return size * count;
}

// A random key in path unless one is there (servers of one directory share it).
bool ensureKey(const std::string& path) {
    if (access(path.c_str(), R_OK) == 0) return true;
    unsigned char bytes[32];
    FILE* random = std::fopen("/dev/urandom", "rb");
    bool ok = random && std::fread(bytes, 1, sizeof bytes, random) == sizeof bytes;
    if (random) std::fclose(random);
    // The file is opened only after all 32 bytes were read: a failed read must not leave an empty
    // file, which the check at the top would take for a key next time.
    FILE* out = ok ? std::fopen(path.c_str(), "w") : nullptr;
    if (!out) return false;
    for (unsigned char b : bytes) std::fprintf(out, "%02x", b);
    // Buffered output may reach the disk only here, so the result of the close decides whether the
    // key was written.
    return std::fclose(out) == 0;
}

// rfind from position 0 can match only at the very start, which makes this a prefix test. Any
// other text is used as the path of an SQLite file.
bool isPostgres(const std::string& database) { return database.rfind("postgresql://", 0) == 0; }

// The installed psql (Debian keeps it beside the server, off PATH), or "".
std::string psqlPath() {
    glob_t found;
    std::string path;
    // glob sorts its matches by name, so the last in that order is taken when several are
    // installed.
    if (glob("/usr/lib/postgresql/*/bin/psql", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        path = found.gl_pathv[found.gl_pathc - 1];
    globfree(&found);
    return path;
}

// Runs argv and returns what it printed on stdout (empty when it could not start).
std::string capture(const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    // The pointers borrow the strings of args, which must stay unchanged until the spawn; the list
    // has to end with a null pointer.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before reading starts, or the loop would never see the end of
    // the output.
    close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while (failed == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    close(out[0]);
    // Waiting comes after the output is drained: a child with more output than the pipe holds
    // would block on writing and never exit.
    if (failed == 0) waitpid(pid, nullptr, 0);
    return text;
}

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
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

// An empty database name means leaderboard.sqlite in dir. Each failed step returns before pid_ is
// assigned. After a spawn the constructor blocks until the server has printed its first line or
// closed its stdout.
LeaderboardServer::LeaderboardServer(const std::string& dir, const std::string& database,
                                     const std::vector<std::string>& extra)
    : dbPath_(database.empty() ? dir + "/leaderboard.sqlite" : database) {
    std::string keyFile = dir + "/session.key";
    if (!ensureKey(keyFile)) return;
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string script = scriptPath();
    // Port 0 lets the system pick a free port, so servers can run side by side; the port therefore
    // has to be read back from the output.
    std::vector<std::string> args = {"/usr/bin/python3",   script,  "--port",          "0", "--db", dbPath_,
                                     "--session-key-file", keyFile, "--test-endpoints"};
    // The server goes with the thread that starts it, so a test killed or crashed leaves none behind.
    args.insert(args.end(), {"--parent-pid", std::to_string(getpid())});
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // All arguments are in place before pointers are taken, since growing args could move its
    // strings.
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        return;
    }
    pid_ = pid;
    // The first line says where it listens: "LEADERBOARD: listening on http://127.0.0.1:PORT/services/".
    std::string line;
    // Reading stops at the newline, at the end of the output if the server dies early, or after
    // 200 characters.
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
    // Waiting reaps the child and makes sure it has ended before the caller goes on, for example
    // to remove its directory.
    waitpid(pid_, &status, 0);
}

std::string LeaderboardServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/services/"; }

// Posts to /__control, which lies outside the /services/ base. True needs both a completed
// transfer and status 200.
bool LeaderboardServer::control(const std::string& json) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    std::string answer;
    std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/__control";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(json.size()));
    // Without a write callback libcurl would print the body on stdout; the collected text is not
    // used further.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return code == CURLE_OK && status == 200;
}

// The status is filled in only when the transfer completes. An HTTP error such as 500 still counts
// as completed, so callers see its status and body.
LeaderboardServer::Answer LeaderboardServer::post(const std::string& path, const std::string& form,
                                                  const std::string& cookie) const {
    Answer answer;
    CURL* curl = curl_easy_init();
    if (!curl) return answer;
    std::string url = baseUrl() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    // libcurl does not copy the form, so it must outlive the transfer. The explicit size keeps
    // zero bytes from cutting it short.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(form.size()));
    if (!cookie.empty()) curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectCookie);
    // The cookie is stored as name=value, the form CURLOPT_COOKIE takes, so one answer's cookie
    // can be passed to the next post as it is.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.cookie);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
}

// Fills in the status as post() does, but neither sends nor collects a cookie.
LeaderboardServer::Answer LeaderboardServer::get(const std::string& path) const {
    Answer answer;
    CURL* curl = curl_easy_init();
    if (!curl) return answer;
    std::string url = baseUrl() + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
}

// path and mode are quoted here, while extra goes in as raw JSON members without a leading comma.
// Path "x", mode "body" and extra "count":1 give
// {"faults":[{"action":"x","mode":"body","count":1}]}.
bool LeaderboardServer::fault(const std::string& path, const std::string& mode, const std::string& extra) {
    std::string rule = "{\"action\":" + jsonQuote(path) + ",\"mode\":" + jsonQuote(mode);
    if (!extra.empty()) rule += "," + extra;
    return control("{\"faults\":[" + rule + "}]}");
}

// The body is quoted here, so callers pass plain text, even when that text is itself JSON.
bool LeaderboardServer::answerOnce(const std::string& path, const std::string& body) {
    return fault(path, "body", "\"count\":1,\"body\":" + jsonQuote(body));
}

// Both databases give rows of text with SQL null as "NULL". A failure to open or prepare gives no
// rows, just as a query without matches does.
std::vector<std::vector<std::string>> LeaderboardServer::query(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows;
    if (isPostgres(dbPath_)) {
        std::string psql = psqlPath();
        if (psql.empty()) return rows;
        // Unaligned, tuples only, fields split by the unit separator.
        std::string text = capture({psql, "-X", "-q", "-A", "-t", "-F", "\x1f", "-P", "null=NULL", "-v",
                                    "ON_ERROR_STOP=1", "-d", dbPath_, "-c", sql});
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::vector<std::string> row;
            std::string line = text.substr(start, end - start);
            size_t from = 0;
            // Each separator ends one field and the rest of the line is the last, so "1\x1fab"
            // gives "1" and "ab", and empty fields are kept.
            for (size_t at; (at = line.find('\x1f', from)) != std::string::npos; from = at + 1)
                row.push_back(line.substr(from, at - from));
            row.push_back(line.substr(from));
            rows.push_back(row);
            start = end + 1;
        }
        return rows;
    }
    sqlite3* db = nullptr;
    // Read-only mode keeps a query from changing the server's data or creating a missing file.
    if (sqlite3_open_v2(dbPath_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        sqlite3_close(db);
        return rows;
    }
    // The server may hold a lock while it writes; this waits up to two seconds for it before
    // giving up.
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
    // The statement must be finalized before the close, which would otherwise refuse with a busy
    // error. A null statement from a failed prepare is accepted.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::vector<LeaderboardServer::Request> LeaderboardServer::requests() const {
    std::vector<Request> out;
    // This process's own: others may serve the same database.
    std::string self = "'127.0.0.1:" + std::to_string(port_) + "'";
    // Ordering by id makes the result's order definite, so callers can compare sequences.
    for (const auto& row : query("SELECT action, body FROM requests WHERE served_by = " + self + " ORDER BY id"))
        out.push_back({std::atoi(row[0].c_str()), row[1]});
    return out;
}

// Filters a fresh read of the whole log on every call and keeps its order.
std::vector<LeaderboardServer::Request> LeaderboardServer::requests(int action) const {
    std::vector<Request> out;
    for (const Request& request : requests())
        if (request.action == action) out.push_back(request);
    return out;
}

}  // namespace harness
