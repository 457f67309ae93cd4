// The server's signed sessions and its schema migrations, over HTTP and on the SQLite file: a
// session holds for its player and product code until it expires, under the key of the processes
// that share it; anything else is errcode 6, which the client reads as "log in again". A file of the
// earlier server keeps its players and scores.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sns_test_support.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using harness::LeaderboardServer;

// Checks the login token, sent back as a cookie, and the server's start on a SQLite file with
// older tables. The tests log in over HTTP, replay or alter the cookie on later posts, and compare
// the errcode text with what the database holds. Further servers get a directory of their own
// under dataDir(), because the directory decides both the key and the file. The expected ids 1 and
// 2 need a database that has given out no ids before, so the order of logins within a test
// matters.
class LeaderboardSessionTest : public snstest::SnsTest {
protected:
    // With uuid=0 every post makes a new player, even under the same name: two of these in a row
    // give ids 1 and 2.
    static std::string guestLogin(const std::string& ptcode = kProductCode) {
        return "ptcode=" + ptcode + "&imei=&phoneType=2&lcode=1000&username=Ann&uuid=0&img=3";
    }
    // Cuts out the text between the key, 10 characters long with its quotes and colon, and the
    // next comma or brace: {"errcode":6} gives "6". An answer without the key comes back whole, so
    // a failed comparison shows what the server really said.
    static std::string errcode(const LeaderboardServer::Answer& answer) {
        size_t at = answer.body.find("\"errcode\":");
        return at == std::string::npos ? answer.body
                                       : answer.body.substr(at + 10, answer.body.find_first_of(",}", at) - at - 10);
    }
    // The cookie with one of its dot-separated fields replaced.
    static std::string withField(const std::string& cookie, int field, const std::string& value) {
        // Keeps the '=' with the name, so that the split below sees nothing but the token.
        std::string name = cookie.substr(0, cookie.find('=') + 1);
        std::vector<std::string> parts;
        std::string token = cookie.substr(name.size());
        // The last part has no dot after it and ends the loop. Even an empty token yields one
        // part, so parts[0] below exists.
        for (size_t from = 0, at;; from = at + 1) {
            at = token.find('.', from);
            parts.push_back(token.substr(from, at == std::string::npos ? std::string::npos : at - from));
            if (at == std::string::npos) break;
        }
        // at() throws for a field the token does not have, which fails the test instead of writing
        // past the vector.
        parts.at(size_t(field)) = value;
        std::string out = name + parts[0];
        for (size_t i = 1; i < parts.size(); ++i) out += "." + parts[i];
        return out;
    }
};

// Sends one upload form under different cookies, so that each refusal comes down to the cookie or,
// in one case, to the product code in the form.
TEST_F(LeaderboardSessionTest, ASessionHoldsForItsPlayerAndProductUnderItsKeyOnly) {
    LeaderboardServer::Answer ann = server_->post("logintest29.action", guestLogin());
    LeaderboardServer::Answer bo = server_->post("logintest29.action", guestLogin());
    ASSERT_EQ(errcode(ann), "0");
    ASSERT_EQ(ann.cookie.rfind("LBSESSION=1.", 0), 0u) << ann.cookie;
    ASSERT_EQ(bo.cookie.rfind("LBSESSION=2.", 0), 0u) << bo.cookie;
    // Another deployment: its own directory, so its own key.
    std::string elsewhere = dataDir() + "elsewhere";
    ASSERT_EQ(system(("mkdir -p " + elsewhere).c_str()), 0);
    // This server also counts its players from 1, so its cookie names the same player id as Ann's
    // and a refusal cannot be put down to the id.
    LeaderboardServer other(elsewhere);
    ASSERT_TRUE(other.running());
    LeaderboardServer::Answer foreign = other.post("logintest29.action", guestLogin());
    ASSERT_EQ(foreign.cookie.rfind("LBSESSION=1.", 0), 0u) << foreign.cookie;

    std::string mac = ann.cookie.substr(ann.cookie.rfind('.') + 1);
    std::string flipped = mac;
    // Always yields a different character at the same length: '0' becomes '1', anything else
    // becomes '0'.
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    // uuid=1 is Ann's id, which is why Bo's cookie, valid for player 2, must not carry this form.
    const std::string upload = "score=50&level=2&ptcode=" + std::string(kProductCode) + "&uuid=1";
    struct Case {
        const char* what;
        std::string cookie;
        std::string form;
        const char* errcode;
    } cases[] = {
        {"its own upload", ann.cookie, upload, "0"},
        {"no cookie", "", upload, "6"},
        {"another player's upload", bo.cookie, upload, "6"},
        {"the signature changed", withField(ann.cookie, 3, flipped), upload, "6"},
        {"another player id under its signature", withField(ann.cookie, 0, "2"), upload, "6"},
        {"a later expiry under its signature", withField(ann.cookie, 1, "9999999999"), upload, "6"},
        {"signed with another key", foreign.cookie, upload, "6"},
        {"another product code", ann.cookie, "score=50&level=2&ptcode=OTHER&uuid=1", "6"},
        {"not a token", "LBSESSION=1", upload, "6"},
    };
    for (const Case& c : cases) {
        LeaderboardServer::Answer answer = server_->post("uploadscore28.action", c.form, c.cookie);
        // A refusal is still HTTP 200; it shows in the errcode of the body.
        EXPECT_EQ(answer.status, 200) << c.what;
        EXPECT_EQ(errcode(answer), c.errcode) << c.what << ": " << answer.body;
    }
    // One row, from the accepted upload; nothing was stored under the product code OTHER.
    EXPECT_EQ(server_->query("SELECT uuid, ptcode, level, score FROM scores"), (Rows{{"1", kProductCode, "2", "50"}}));
}

// Posts the same form with the same cookie before and after the wait, so that time is the one
// thing that changed between errcode 0 and 6.
TEST_F(LeaderboardSessionTest, AnExpiredSessionIsLoginExpired) {
    std::string dir = dataDir() + "short";
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    LeaderboardServer server(dir, "", {"--session-seconds", "2"});
    ASSERT_TRUE(server.running());
    LeaderboardServer::Answer login = server.post("logintest29.action", guestLogin());
    const std::string query = "ptcode=" + std::string(kProductCode) + "&modal=1";
    // Has to follow the login at once, while the two seconds still run.
    EXPECT_EQ(errcode(server.post("getendlessscore.action", query, login.cookie)), "0");
    // The expiry is in whole seconds: 2 s of life end within 3 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    EXPECT_EQ(errcode(server.post("getendlessscore.action", query, login.cookie)), "6");
    EXPECT_EQ(errcode(server.post("logintest29.action", guestLogin())), "0") << "a new login is accepted";
}

// Builds the old file by hand, lets a server migrate it, then plays on it and starts a second
// server on the result.
TEST_F(LeaderboardSessionTest, AFileOfTheEarlierServerKeepsItsPlayersAndScores) {
    std::string dir = dataDir() + "old";
    ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/leaderboard.sqlite").c_str(), &db), SQLITE_OK);
    // The tables as the server before schema versions made them, with a player, a score, a session.
    const char* old = R"(
        CREATE TABLE players (uuid INTEGER PRIMARY KEY AUTOINCREMENT, ptcode TEXT NOT NULL,
            username TEXT NOT NULL DEFAULT '', email TEXT NOT NULL DEFAULT '', facebook_id TEXT,
            utype INTEGER NOT NULL DEFAULT 1, img TEXT NOT NULL DEFAULT '', imei TEXT NOT NULL DEFAULT '',
            phone_type INTEGER, lcode INTEGER, created REAL NOT NULL);
        CREATE UNIQUE INDEX players_fb ON players (ptcode, facebook_id);
        CREATE TABLE scores (uuid INTEGER NOT NULL, ptcode TEXT NOT NULL, level INTEGER NOT NULL,
            score INTEGER NOT NULL, PRIMARY KEY (uuid, ptcode, level));
        CREATE TABLE endless (uuid INTEGER NOT NULL, ptcode TEXT NOT NULL, modal INTEGER NOT NULL,
            level INTEGER NOT NULL, score INTEGER NOT NULL, PRIMARY KEY (uuid, ptcode, modal));
        CREATE TABLE feedback (id INTEGER PRIMARY KEY AUTOINCREMENT, ptcode TEXT, content TEXT, imei TEXT,
            phonetype TEXT, at REAL);
        CREATE TABLE pictures (uuid INTEGER PRIMARY KEY, username TEXT, data BLOB NOT NULL, at REAL);
        CREATE TABLE sessions (token TEXT PRIMARY KEY, uuid INTEGER NOT NULL, at REAL);
        CREATE TABLE requests (id INTEGER PRIMARY KEY AUTOINCREMENT, action INTEGER, path TEXT, body TEXT, at REAL);
        INSERT INTO players (ptcode, username, created) VALUES ('20170923QHTW', 'Cy', 0);
        INSERT INTO scores VALUES (1, '20170923QHTW', 4, 800);
        INSERT INTO sessions VALUES ('abc', 1, 0);
        INSERT INTO requests (action, path, body, at) VALUES (31, 'logintest29.action', 'old', 0);)";
    ASSERT_EQ(sqlite3_exec(db, old, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closed before the server process opens the same file, so the test holds no connection to it
    // during the migration.
    sqlite3_close(db);

    // Held by pointer so that the first server can be stopped in mid-test; the reference below
    // must not be used after the reset.
    auto started = std::make_unique<LeaderboardServer>(dir);
    LeaderboardServer& server = *started;
    ASSERT_TRUE(server.running());
    // One row for each migration applied.
    EXPECT_EQ(server.query("SELECT version FROM schema_version ORDER BY version"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(server.query("SELECT count(*) FROM sqlite_master WHERE name = 'sessions'"), (Rows{{"0"}}));
    // The old row survives and has NULL in the column it never had. This must run before the
    // logins below, which add requests of their own.
    EXPECT_EQ(server.query("SELECT action, body, served_by FROM requests"), (Rows{{"31", "old", "NULL"}}));
    // Cy logs in again with his id and finds his score; a new player takes the next id.
    LeaderboardServer::Answer cy =
        server.post("logintest29.action",
                    "ptcode=" + std::string(kProductCode) + "&imei=&phoneType=2&lcode=1000&username=Cy&uuid=1&img=2");
    EXPECT_NE(cy.body.find("\"uuid\":1,"), std::string::npos) << cy.body;
    LeaderboardServer::Answer scores =
        server.post("getscore27.action", "ptcode=" + std::string(kProductCode), cy.cookie);
    // The array is ordered by level from 1, so the score 800 of level 4 stands fourth, after three
    // nulls.
    EXPECT_EQ(scores.body.rfind("{\"errcode\":0,\"status\":[null,null,null,800,null,", 0), 0u)
        << scores.body.substr(0, 80);
    EXPECT_NE(server.post("logintest29.action", guestLogin()).body.find("\"uuid\":2,"), std::string::npos);

    // A second start finds nothing to do.
    started.reset();
    LeaderboardServer again(dir);
    ASSERT_TRUE(again.running());
    // Still three versions, so no migration was recorded twice, and two players: Cy and the guest
    // added above.
    EXPECT_EQ(again.query("SELECT count(*) FROM schema_version"), (Rows{{"3"}}));
    EXPECT_EQ(again.query("SELECT count(*) FROM players"), (Rows{{"2"}}));
}

}  // namespace
