// A misbehaving server against both HTTP stacks and the dispatcher, on 127.0.0.1: answers past the
// size limits, one that never ends, redirects elsewhere or too often, and bodies that are not the JSON
// they claim to be. Each ends as a failed answer (but for text that is not UTF-8, which the JSON reader
// takes), nothing of a refused body is kept, and the next request on the same client works.
#include <string>

#include "classes/net/net_test_support.h"
#include "engine/base/input_limits.h"
#include "engine/net/http_facility.h"
#include "net/CNetworkManager.h"
#include "servers/hostile_answers.h"
#include "servers/http_test_server.h"

namespace {

using nettest::Delivery;
using Type = CHttpRequest::Type;

// How each kind ends: through the game's client as a GET, and as the answer to a numbered action (a
// POST, which follows no redirect). The transfer itself refuses what passes a limit or leads
// elsewhere; the rest arrives whole, for the dispatcher to refuse.
struct HostileCase {
    const char* kind;
    const char* getError;  // libcurl's text in the error buffer; null: the GET succeeds
    // The failed action's data: libcurl's text, or "" (an HTTP code, or not JSON); null: the answer is
    // taken as JSON (the parser's rule for text that is not UTF-8; names are cleaned up after it).
    const char* actionError;
};

const char* const kBodyLimit = "Failure writing output to destination";
const char* const kHeaderLimit = "Failed writing header";

const HostileCase kCases[] = {
    {"huge-string", kBodyLimit, kBodyLimit},
    {"endless", kBodyLimit, kBodyLimit},
    {"huge-headers", kHeaderLimit, kHeaderLimit},
    {"redirect-ftp", "Protocol \"ftp\" not supported or disabled in libcurl", ""},
    {"redirects-6", "Maximum (5) redirects followed", ""},
    {"invalid-utf8", nullptr, nullptr},
    {"newlines", nullptr, ""},
    {"deep-arrays", nullptr, ""},
    {"deep-objects", nullptr, ""},
};

class HostileAnswerTest : public nettest::NetTest {
protected:
    testserver::HttpTestServer server_;
};

TEST_F(HostileAnswerTest, TheClientStopsWhatPassesALimitOrLeavesTheWebAndTheNextRequestWorks) {
    ASSERT_TRUE(server_.ok());
    for (const HostileCase& c : kCases) {
        for (Type type : {Type::GET, Type::DELETE}) {
            for (bool immediate : {true, false}) {
                SCOPED_TRACE(std::string(c.kind) + (type == Type::GET ? " GET" : " DELETE") +
                             (immediate ? " immediate" : " queued"));
                if (type == Type::DELETE && std::string(c.kind).rfind("redirect", 0) != 0) continue;
                Delivery d = transfer(type, server_.url("/hostile/" + std::string(c.kind)), "", {}, immediate);
                if (c.getError) {
                    EXPECT_FALSE(d.succeed);
                    EXPECT_EQ(d.code, -1);
                    EXPECT_NE(d.error.find(c.getError), std::string::npos) << d.error;
                    EXPECT_EQ(d.body.size(), 0u);
                    if (c.getError == kBodyLimit || c.getError == kHeaderLimit) {
                        EXPECT_EQ(d.header.size(), 0u);
                    }
                } else {
                    EXPECT_TRUE(d.succeed) << d.error;
                    EXPECT_EQ(d.body, testserver::hostileBody(c.kind));
                }
                Delivery next = transfer(type, server_.url("/echo"), "", {}, immediate);
                EXPECT_TRUE(next.succeed) << next.error;
            }
        }
    }
    EXPECT_EQ(timesLogged("passed its body limit of 1048576 bytes; the transfer is stopped"), 4);
    EXPECT_EQ(timesLogged("passed its header limit of 65536 bytes; the transfer is stopped"), 2);
    // Refused before connecting: the ftp address is never reached.
    EXPECT_EQ(server_.hits("/hostile/redirect-ftp"), 4);
}

TEST_F(HostileAnswerTest, RedirectsAreFollowedUpToTheLimitAndAPostFollowsNone) {
    ASSERT_TRUE(server_.ok());
    static_assert(engine::limits::kMaxRedirects == 5, "the routes below count five");
    for (Type type : {Type::GET, Type::DELETE}) {
        Delivery d = transfer(type, server_.url("/hostile/redirects-5"));
        EXPECT_TRUE(d.succeed) << d.error;
        EXPECT_EQ(d.body, "{\"errcode\":0}");
    }
    Delivery post = transfer(Type::POST, server_.url("/hostile/redirects-1"), "a=1");
    EXPECT_FALSE(post.succeed);
    EXPECT_EQ(post.code, 302);
    EXPECT_EQ(server_.hits("/hostile/redirects-0"), 2);
}

TEST_F(HostileAnswerTest, AnAnswerOfExactlyTheLimitArrivesWholeAndOneByteMoreIsRefused) {
    ASSERT_TRUE(server_.ok());
    const size_t limit = engine::limits::kMaxAnswerBytes;
    Delivery whole = transfer(Type::GET, server_.url("/hostile/bytes-" + std::to_string(limit)));
    EXPECT_TRUE(whole.succeed) << whole.error;
    EXPECT_EQ(whole.body.size(), limit);
    Delivery over = transfer(Type::GET, server_.url("/hostile/bytes-" + std::to_string(limit + 1)));
    EXPECT_FALSE(over.succeed);
    EXPECT_EQ(over.error, kBodyLimit);
    EXPECT_EQ(over.body.size(), 0u);
}

// Every kind through a numbered action: each reaches the parser as a failed answer without a body,
// but for text that is not UTF-8, which the JSON reader takes.
TEST_F(HostileAnswerTest, EveryHostileAnswerToAnActionIsAFailedAnswerAndTheNextActionWorks) {
    ASSERT_TRUE(server_.ok());
    CNetworkManager* manager = CNetworkManager::getNewworkManager();
    std::vector<HttpState> answers;
    manager->SetAnswerParser([&](HttpState state) { answers.push_back(std::move(state)); });
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.kind);
        answers.clear();
        manager->SetServerAddress(server_.url("/hostile/" + std::string(c.kind) + "/services/"));
        manager->RequestAction(31, "ptcode=P&username=Ann&uuid=0");
        ASSERT_TRUE(pumpUntil([&] { return answers.size() == 1; }));
        EXPECT_EQ(answers[0].parsed, c.actionError == nullptr);
        EXPECT_EQ(answers[0].succeed, c.getError == nullptr);
        if (!c.actionError) {
            EXPECT_EQ(answers[0].data, testserver::hostileBody(c.kind));
        } else if (*c.actionError) {
            EXPECT_NE(answers[0].data.find(c.actionError), std::string::npos) << answers[0].data;
        } else {
            EXPECT_EQ(answers[0].data, "");
        }
        EXPECT_EQ(manager->GetHttpRequestCount(), 0u);

        manager->SetServerAddress(server_.url("/services/"));
        manager->RequestAction(31, "ptcode=P&username=Ann&uuid=0");
        ASSERT_TRUE(pumpUntil([&] { return answers.size() == 2; }));
        EXPECT_TRUE(answers[1].parsed) << answers[1].data;
    }
}

// The engine's facility (the device report's POST) stops the same answers by their size.
TEST_F(HostileAnswerTest, TheEngineFacilityStopsABodyOrHeadersPastTheLimitAndTheNextPostWorks) {
    ASSERT_TRUE(server_.ok());
    using engine::network::HttpClient;
    using engine::network::HttpRequest;
    using engine::network::HttpResponse;
    struct Outcome {
        bool called = false;
        bool succeed = false;
        size_t bytes = 0;
        std::string data;
        std::string error;
    };
    auto post = [&](const std::string& path) {
        Outcome out;
        auto* request = new HttpRequest();
        request->setUrl(server_.url(path));
        request->setRequestType(HttpRequest::Type::POST);
        request->setRequestData("imei=x", 6);
        request->setResponseCallback([&out](HttpClient*, HttpResponse* response) {
            out.called = true;
            out.succeed = response->isSucceed();
            out.data.assign(response->getResponseData().begin(), response->getResponseData().end());
            out.error = response->getErrorBuffer();
        });
        HttpClient::getInstance()->send(request);
        request->release();
        EXPECT_TRUE(pumpUntil([&] { return out.called; })) << path;
        return out;
    };
    const std::string limit = std::to_string(engine::limits::kMaxAnswerBytes);
    const std::string pastLimit = std::to_string(engine::limits::kMaxAnswerBytes + 1);
    const std::pair<std::string, const char*> cases[] = {{"huge-string", kBodyLimit},
                                                         {"endless", kBodyLimit},
                                                         {"huge-headers", kHeaderLimit},
                                                         {"bytes-" + limit, nullptr},
                                                         {"bytes-" + pastLimit, kBodyLimit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Outcome out = post("/hostile/" + c.first);
        EXPECT_EQ(out.succeed, c.second == nullptr);
        if (c.second) {
            EXPECT_EQ(out.error, c.second);
            EXPECT_EQ(out.data, "");
        } else {
            EXPECT_EQ(out.data.size(), engine::limits::kMaxAnswerBytes);
        }
        Outcome next = post("/hostile/redirects-0");
        EXPECT_TRUE(next.succeed) << next.error;
        EXPECT_EQ(next.data, "{\"errcode\":0}");
    }
    EXPECT_EQ(timesLogged("passed its body limit of 1048576 bytes; the transfer is stopped"), 3);
    EXPECT_EQ(timesLogged("passed its header limit of 65536 bytes; the transfer is stopped"), 1);
}

}  // namespace
