// Hostile JSON through every reader of the core: one table of documents (deep arrays and objects, the
// depth and size limits and one past them, invalid UTF-8, plain invalid JSON), each run through the
// guest login against the local server, an answer handed to the answer handling, a Facebook profile,
// and the cache file read at launch. A document past a limit ends as invalid JSON does, and the client
// runs on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "Classes/store/Base64.h"
#include "Classes/store/CCrypto.h"
#include "engine/base/input_limits.h"
#include "engine/base/log.h"
#include "net/CNetworkManager.h"
#include "sns/CSNSManager.h"
#include "sns/CUser.h"
#include "sns/FacebookMgr.h"
#include "sns_test_support.h"

namespace {

using engine::limits::kMaxAnswerBytes;
using engine::limits::kMaxCacheFileBytes;
using engine::limits::kMaxJsonDepth;

std::string repeat(const std::string& piece, size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

class HostileJsonTest;

// A reader of outside JSON: a valid document of its kind with a slot for any value (the slot sits
// `slotDepth` levels down), the reader's byte limit, and a run that says whether the document was
// taken. A run that refuses also checks that nothing was changed.
struct Reader {
    const char* name;
    std::string before, after;
    unsigned slotDepth;
    size_t maxBytes;
    bool (HostileJsonTest::*accepts)(const std::string& text);
    bool transportFirst;  // its bodies come over HTTP, whose own size limit may stop them first
};

std::string carry(const Reader& r, const std::string& value) { return r.before + value + r.after; }
std::string arrays(unsigned depth) { return std::string(depth, '[') + std::string(depth, ']'); }
std::string padTo(const std::string& text, size_t size) { return std::string(size - text.size(), ' ') + text; }

// One table row: the document made for a reader, and what a sound reader does with it. Past a limit
// it logs one line naming the limit; otherwise nothing speaks of limits.
enum Outcome { kTaken, kInvalid, kTooDeep, kTooLong };
struct Document {
    const char* name;
    std::function<std::string(const Reader&)> make;
    Outcome outcome;
};

const Document kDocuments[] = {
    {"300,000 [", [](const Reader&) { return std::string(300000, '['); }, kTooDeep},
    {"100,000 {\"a\":", [](const Reader&) { return repeat("{\"a\":", 100000); }, kTooDeep},
    {"arrays nested to the depth limit", [](const Reader& r) { return carry(r, arrays(kMaxJsonDepth - r.slotDepth)); },
     kTaken},
    {"arrays nested one past the depth limit",
     [](const Reader& r) { return carry(r, arrays(kMaxJsonDepth + 1 - r.slotDepth)); }, kTooDeep},
    {"objects nested one past the depth limit",
     [](const Reader& r) {
         unsigned depth = kMaxJsonDepth + 1 - r.slotDepth;
         return carry(r, repeat("{\"a\":", depth) + "1" + std::string(depth, '}'));
     },
     kTooDeep},
    {"exactly at the size limit", [](const Reader& r) { return padTo(carry(r, "0"), r.maxBytes); }, kTaken},
    {"one byte over the size limit", [](const Reader& r) { return padTo(carry(r, "0"), r.maxBytes + 1); }, kTooLong},
    // Taken as rapidjson always took it: the names it carries go through the name clean-up.
    {"invalid UTF-8 in strings", [](const Reader& r) { return carry(r, "[\"A\xC3(\xFF\",\"\x80\"]"); }, kTaken},
    {"invalid JSON", [](const Reader& r) { return carry(r, "[1,,2]"); }, kInvalid},
};

constexpr int kGuestLogin = CSNSManager::kActionGuestLogin;

class HostileJsonTest : public snstest::SnsTest, public ::testing::WithParamInterface<int> {
public:
    void SetUp() override {
        SnsTest::SetUp();
        sink_ = engine::addLogSink([this](const std::string& line) {
            if (line.find("limit of") != std::string::npos) ++limitLines_;
        });
    }
    void TearDown() override {
        engine::removeLogSink(sink_);
        SnsTest::TearDown();
    }

    // The login answers' payload holds uuid 7; a refused answer is a failed login with error code -1.
    bool loginThroughServer(const std::string& body) {
        const std::string b64 = peluSaveData(reinterpret_cast<const unsigned char*>(body.data()), body.size());
        EXPECT_TRUE(server_->fault("logintest29.action", "body", "\"count\":1,\"body_b64\":\"" + b64 + "\""));
        startClient()->ActionLogin29("Ann", 0);
        EXPECT_TRUE(stepUntil([&] { return observer_.count(kGuestLogin) == 1; }));
        return loginTaken();
    }
    bool answerHandedOver(const std::string& body) {
        HttpState state;
        state.succeed = true;
        state.parsed = true;  // as from a request that did not check
        state.data = body;
        state.action = {kGuestLogin, ""};
        startClient()->OnNetworkCallbackDataParse(state);
        return loginTaken();
    }
    bool facebookProfile(const std::string& json) {
        CUser* facebook = startClient()->GetMySelfFacebook();
        FacebookMgr::GetInstance()->OnGetResponse(FacebookMgr::kMyInfo, json.c_str());
        if (facebook->m_i64Id != 5) {
            EXPECT_EQ(facebook->name, "") << "a refused profile changes nothing";
        }
        return facebook->m_i64Id == 5 && facebook->name == "Bo";
    }
    bool cacheAtLaunch(const std::string& json) {
        std::string bytes = json;
        CCrypto::GetInstance()->encode(bytes.data(), bytes.size(), DES_KEY, DES_KEY_LEN);
        std::ofstream(CSNSManager::GetUserCachePath(), std::ios::binary) << bytes;
        CUser* mine = startClient()->GetMySelf();
        if (mine->uid != 7) {
            EXPECT_EQ(mine->name, "") << "a refused cache leaves the record empty";
        }
        return mine->uid == 7 && mine->name == "Ann";
    }

protected:
    bool loginTaken() {
        const STNotifyState* note = nullptr;
        for (const auto& entry : observer_.notes)
            if (entry.first == kGuestLogin) note = &entry.second;
        EXPECT_NE(note, nullptr);
        if (!note) return false;
        if (!note->succeed) {
            EXPECT_EQ(note->errcode, -1);
            EXPECT_EQ(my()->uid, 0);
        }
        return note->succeed && my()->uid == 7;
    }
    // A fresh client with no cache file.
    void freshClient() {
        if (CSNSManager* sns = CSNSManager::GetInstance()) sns->DelNetworkObserver(&observer_);
        CSNSManager::DestroyInstance();
        FacebookMgr::Release();
        std::remove(CSNSManager::GetUserCachePath().c_str());
        observer_.notes.clear();
        limitLines_ = 0;
    }

    int sink_ = -1;
    std::atomic<int> limitLines_{0};
};

const Reader kReaders[] = {
    {"the guest login against the server", "{\"errcode\":0,\"status\":{\"uuid\":7,\"x\":", "}}", 2, kMaxAnswerBytes,
     &HostileJsonTest::loginThroughServer, true},
    {"an answer handed to the answer handling as JSON", "{\"errcode\":0,\"status\":{\"uuid\":7,\"x\":", "}}", 2,
     kMaxAnswerBytes, &HostileJsonTest::answerHandedOver, false},
    {"a Facebook profile", "{\"id\":\"5\",\"name\":\"Bo\",\"x\":", "}", 1, kMaxAnswerBytes,
     &HostileJsonTest::facebookProfile, false},
    {"the cache file at launch", "{\"sns_user_my\":[7,0,1,3,0,\"\",\"\",\"Ann\",\"\",\"\",[],[],[]],\"x\":", "}", 1,
     kMaxCacheFileBytes, &HostileJsonTest::cacheAtLaunch, false},
};

TEST_P(HostileJsonTest, EveryDocumentEndsAsTheReaderHandlesInvalidJson) {
    const Reader& reader = kReaders[GetParam()];
    for (const Document& document : kDocuments) {
        SCOPED_TRACE(std::string(reader.name) + ": " + document.name);
        freshClient();
        EXPECT_EQ((this->*reader.accepts)(document.make(reader)), document.outcome == kTaken);
        EXPECT_TRUE(waitIdle());
        const bool pastLimit = document.outcome == kTooDeep || document.outcome == kTooLong;
        if (document.outcome == kTooLong && reader.transportFirst) {
            EXPECT_LE(limitLines_.load(), 1);
        } else {
            EXPECT_EQ(limitLines_.load(), pastLimit ? 1 : 0);
        }
    }
    // The client runs on: a normal guest login after all of them.
    freshClient();
    startClient()->ActionLogin29("Ann", 0);
    ASSERT_TRUE(stepUntil([&] { return observer_.count(kGuestLogin) == 1; }));
    EXPECT_GT(my()->uid, 0) << "the server's own answer was taken";
}

std::string readerName(const ::testing::TestParamInfo<int>& info) {
    static const char* const kNames[] = {"GuestLogin", "AnswerHandling", "FacebookProfile", "CacheFile"};
    return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Readers, HostileJsonTest, ::testing::Range(0, int(std::size(kReaders))), readerName);

}  // namespace
