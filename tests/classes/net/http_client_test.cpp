// The HTTP client against our own server on 127.0.0.1: methods, headers and bodies, redirects, error
// codes, time-outs by request type, cookies shared by parallel transfers, multipart forms, TLS, the
// client destroyed during a transfer, hand-overs dropped by an engine reset, and a burst of parallel requests delivered once each.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>

#include "classes/net/net_test_support.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "servers/http_test_server.h"

namespace {

using nettest::CountedRequest;
using nettest::Delivery;
using Type = CHttpRequest::Type;

// Drives CHttpClient against a local server and judges it from two sides: the deliveries recorded
// on the frame loop and the server's own hit counters, which tell a request that was never sent
// from one that failed. Simple tests call transfer(), which sends one request and runs frames
// until its answer is in. Tests of parallel, queued or dropped requests call makeRequest(), send
// it themselves, release their reference and then pump frames. The client is a singleton that the
// base fixture destroys after the test, so time-outs, cookie files and CA settings do not carry
// over. The server is a fixture member and outlives that destruction.
class HttpClientTest : public nettest::NetTest {
protected:
    testserver::HttpTestServer server_;
};

// Six cases run twice, once immediate and once queued. The last two send POST and PUT with an
// empty body, for which makeRequest() sets no request data at all, so the client must cope with a
// null body there.
TEST_F(HttpClientTest, EveryMethodReachesTheServerWithItsHeadersAndBodyAndAnswersOnTheFrameLoop) {
    struct Case {
        Type type;
        const char* method;
        bool sendsBody;
    };
    const Case cases[] = {{Type::GET, "GET", false},       {Type::POST, "POST", true},  {Type::PUT, "PUT", true},
                          {Type::DELETE, "DELETE", false}, {Type::POST, "POST", false}, {Type::PUT, "PUT", false}};
    ASSERT_TRUE(server_.ok());
    for (const Case& c : cases) {
        for (bool immediate : {true, false}) {
            SCOPED_TRACE(std::string(c.method) + (immediate ? " immediate" : " queued"));
            Delivery d = transfer(c.type, server_.url("/echo"), c.sendsBody ? "name=Ann&score=12" : "",
                                  {"X-Probe: wall", "Accept: text/plain"}, immediate);
            EXPECT_TRUE(d.succeed);
            EXPECT_EQ(d.code, 200);
            EXPECT_TRUE(d.onFrameThread);
            EXPECT_TRUE(d.hadClient);
            EXPECT_EQ(d.error, "");
            // The server echoes the request as text lines, so the closing newline in the searched
            // text makes the whole method name match, not just its beginning.
            EXPECT_NE(d.body.find(std::string("method=") + c.method + "\n"), std::string::npos) << d.body;
            EXPECT_NE(d.body.find("header=X-Probe: wall\n"), std::string::npos) << d.body;
            if (c.sendsBody) {
                EXPECT_NE(d.body.find("body=name=Ann&score=12"), std::string::npos) << d.body;
            }
            // rfind with position 0 can only match at the start, so this is a prefix test: the
            // recorded header must begin with the status line.
            EXPECT_EQ(d.header.rfind("HTTP/1.1 200", 0), 0u) << d.header;
            EXPECT_NE(d.header.find("Content-Type: text/plain"), std::string::npos);
        }
    }
}

TEST_F(HttpClientTest, GetFollowsARedirectButPostFailsWithTheRedirectCode) {
    ASSERT_TRUE(server_.ok());
    Delivery get = transfer(Type::GET, server_.url("/redirect"));
    EXPECT_TRUE(get.succeed);
    EXPECT_EQ(get.code, 200);
    EXPECT_NE(get.body.find("method=GET"), std::string::npos);

    Delivery post = transfer(Type::POST, server_.url("/redirect"), "a=1");
    EXPECT_FALSE(post.succeed);
    EXPECT_EQ(post.code, 302);
    EXPECT_EQ(post.error, "");  // an HTTP status is no libcurl error
    // The GET was led on to /echo and counts one hit there. The POST stopped at the 302, so the
    // count is still 1 after both.
    EXPECT_EQ(server_.hits("/echo"), 1);
    // The transfer itself went well and only the status made it a failure, which is why the logged
    // libcurl text reads "No error".
    EXPECT_TRUE(logged("Curl curl_easy_getinfo failed: No error"));
}

TEST_F(HttpClientTest, NotFoundFailsWithItsCodeAndKeepsTheBody) {
    ASSERT_TRUE(server_.ok());
    Delivery d = transfer(Type::GET, server_.url("/missing"));
    // An HTTP error status counts as a failure although the transfer completed. Unlike a transfer
    // without an answer, which reports -1, it keeps the real code and the body.
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.code, 404);
    EXPECT_EQ(d.body, "nothing here");
}

// The request must still be delivered, though nothing goes out. Had no call-back come, transfer()
// would return an empty Delivery with code 0, so the -1 below also proves that the call-back ran.
TEST_F(HttpClientTest, AnUnknownTypeSendsNothingAndFailsWithCodeMinusOne) {
    ASSERT_TRUE(server_.ok());
    CHttpRequest fresh;
    EXPECT_EQ(fresh.getRequestType(), Type::UNKNOWN);
    EXPECT_EQ(fresh.getRequestData(), nullptr);
    Delivery d = transfer(Type::UNKNOWN, server_.url("/echo"));
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.code, -1);
    EXPECT_EQ(server_.totalHits(), 0);
}

TEST_F(HttpClientTest, AnUnreachableServerFailsWithLibcurlsMessage) {
    int port;
    {
        // A server is started only to learn a port number. It is destroyed at the closing brace,
        // so nothing of ours listens on that port when the request is made.
        testserver::HttpTestServer gone;
        ASSERT_TRUE(gone.ok());
        port = gone.port();
    }
    Delivery d = transfer(Type::POST, "http://127.0.0.1:" + std::to_string(port) + "/echo", "a=1");
    EXPECT_FALSE(d.succeed);
    EXPECT_EQ(d.code, -1);
    // The first letter is left out so that both "Connect" and "connect" match, whichever way
    // libcurl words the message.
    EXPECT_NE(d.error.find("onnect"), std::string::npos) << d.error;
}

TEST_F(HttpClientTest, GetAndPostRunToTheConnectTimeOutWhilePutDeleteAndFormsStopAtTheReadTimeOut) {
    ASSERT_TRUE(server_.ok());
    CHttpClient* client = CHttpClient::getInstance();
    // The defaults are checked before they are changed; a new client must start with 20 s and 30
    // s.
    EXPECT_EQ(client->getTimeoutForConnect(), 20);
    EXPECT_EQ(client->getTimeoutForRead(), 30);
    // Wide apart, so a loaded machine cannot bring the 2 s answer near either bound.
    client->setTimeoutForConnect(8);
    client->setTimeoutForRead(1);
    std::string file = dir_ + "pic.jpg";
    std::ofstream(file) << "jpeg bytes";

    struct Case {
        Type type;
        bool finishes;
    };
    const Case cases[] = {
        {Type::GET, true}, {Type::POST, true}, {Type::PUT, false}, {Type::DELETE, false}, {Type::POST_FORM, false}};
    // In parallel: the answer takes 2 s, past the read time-out and within the connect time-out.
    for (const Case& c : cases) {
        // The tag is the type's number. Parallel answers come in no fixed order, so the checks
        // below look a delivery up by its tag and not by its position.
        CHttpRequest* request =
            makeRequest(c.type, server_.url("/slow?ms=2000"), std::to_string(static_cast<int>(c.type)), "a=1");
        request->setRequestForm({{CHttpForm::kFilePart, "img", file}});
        client->sendImmediate(request);
        request->release();
    }
    ASSERT_TRUE(pumpUntil([&] { return deliveries_.size() == 5; }));
    for (const Case& c : cases) {
        // The pointer leads into deliveries_, and stays valid here because no frame runs, and so
        // nothing is appended, while it is used.
        const Delivery* d = deliveryOf(std::to_string(static_cast<int>(c.type)));
        ASSERT_NE(d, nullptr);
        SCOPED_TRACE(d->tag);
        // PUT, DELETE and the form give up after about 1 s with code -1. GET and POST run past
        // that mark and take the answer at 2 s, as only the 8 s limit holds for them.
        EXPECT_EQ(d->succeed, c.finishes);
        if (c.finishes) {
            EXPECT_EQ(d->body, "slow done");
        } else {
            EXPECT_EQ(d->code, -1);
            EXPECT_NE(d->error.find("timed out"), std::string::npos) << d->error;
        }
    }
}

TEST_F(HttpClientTest, QueuedRequestsRunOneAtATimeInOrderAndEachIsDeliveredOnce) {
    ASSERT_TRUE(server_.ok());
    CHttpClient* client = CHttpClient::getInstance();
    // Earlier requests answer more slowly: transfers side by side would finish, and deliver, in reverse.
    for (int i = 0; i < 6; ++i) {
        // The delays come to 300, 150 and 0 ms for the first three requests and 0 for the rest.
        // Run side by side, request 2 would overtake 1, and 1 would overtake 0.
        CHttpRequest* request = makeRequest(
            Type::GET, server_.url("/slow?ms=" + std::to_string(i < 3 ? 300 - 150 * i : 0)), std::to_string(i));
        client->send(request);
        // The client keeps its own reference from send() until the delivery, so the caller may let
        // go at once.
        request->release();
    }
    ASSERT_TRUE(pumpUntil([&] { return deliveries_.size() == 6; }));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(deliveries_[i].tag, std::to_string(i));
    client->dispatchResponseCallbacks();  // nothing left: no second delivery
    pumpFor(0.1);
    EXPECT_EQ(deliveries_.size(), 6u);
    // With all six delivered, no reference may be left; a count above 0 would mean a leaked
    // request.
    EXPECT_EQ(CountedRequest::alive.load(), 0);
}

// A target for the selector form of the call-back. It derives from Ref because the request retains
// its target, and the size of codes tells how often it was called.
class Listener : public engine::Ref {
public:
    void onResponse(CHttpClient*, CHttpResponse* response) { codes.push_back(response->getResponseCode()); }
    std::vector<long> codes;
};

TEST_F(HttpClientTest, TheTargetAndSelectorAnswerOnlyWhenNoFunctionIsSetAndTheTargetIsHeldMeanwhile) {
    ASSERT_TRUE(server_.ok());
    auto* listener = new Listener();
    auto* request = new CHttpRequest();
    request->setRequestType(Type::GET);
    request->setUrl(server_.url("/missing"));
    request->setResponseCallback(listener, httpresponse_selector(Listener::onResponse));
    // One reference comes from new and the second from the request, which retains the target so
    // that it cannot vanish before the answer.
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    CHttpClient::getInstance()->sendImmediate(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return listener->codes.size() == 1; }));
    EXPECT_EQ(listener->codes[0], 404);
    EXPECT_EQ(listener->getReferenceCount(), 1u);  // the request has gone and let go of its target

    bool functionCalled = false;
    request = new CHttpRequest();
    request->setRequestType(Type::GET);
    request->setUrl(server_.url("/echo"));
    request->setResponseCallback(listener, httpresponse_selector(Listener::onResponse));
    // The function is set after the selector, and the request now has both. Only the function may
    // be called.
    request->setResponseCallback([&](CHttpClient*, CHttpResponse*) { functionCalled = true; });
    CHttpClient::getInstance()->send(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return functionCalled; }));
    // The one entry is the 404 of the first request; the second request added none.
    EXPECT_EQ(listener->codes.size(), 1u);
    listener->release();
}

TEST_F(HttpClientTest, NullRequestsAreIgnored) {
    CHttpClient::getInstance()->send(nullptr);
    CHttpClient::getInstance()->sendImmediate(nullptr);
    // Frames run for a moment so that a call-back for a null request, had one been queued, would
    // show up before the check.
    pumpFor(0.05);
    EXPECT_TRUE(deliveries_.empty());
}

TEST_F(HttpClientTest, CookiesSetByParallelTransfersAreAllKeptInAnOwnerOnlyFile) {
    ASSERT_TRUE(server_.ok());
    CHttpClient* client = CHttpClient::getInstance();
    // A null name selects the default file, cookieFile.txt in the writable path, which the fixture
    // has set to dir_.
    client->enableCookies(nullptr);
    const std::string jar = dir_ + "cookieFile.txt";
    EXPECT_EQ(client->getCookieFilename(), jar);
    struct stat info;
    ASSERT_EQ(stat(jar.c_str(), &info), 0);
    // The mask leaves only the permission bits of st_mode. 0600 means that the owner may read and
    // write and nobody else may do either, and the file must have that mode before the first
    // transfer uses it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    constexpr int kCookies = 24;
    for (int i = 0; i < kCookies; ++i) {
        std::string name = "c" + std::to_string(i);
        // The 24 transfers set 24 different cookies, c0 to c23. If one transfer wrote the jar back
        // without what another had just added, that name would be missing below.
        CHttpRequest* request = makeRequest(Type::GET, server_.url("/cookie/set?name=" + name + "&value=v"), name);
        client->sendImmediate(request);
        request->release();
    }
    // Running transfers keep the paths they were sent with.
    client->enableCookies((dir_ + "other.txt").c_str());
    client->setSSLVerification(dir_ + "no-ca.pem");
    ASSERT_TRUE(pumpUntil([&] { return deliveries_.size() == kCookies; }));
    // The default jar is selected again, since the echo request below must send the cookies kept
    // there and not those of other.txt.
    client->enableCookies(nullptr);

    std::ifstream in(jar);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Delivery echo = transfer(Type::GET, server_.url("/cookie/echo"));
    for (int i = 0; i < kCookies; ++i) {
        std::string name = "c" + std::to_string(i);
        // The jar separates its fields with tabs, and the name comes just before the value. The
        // tabs on both sides keep c1 from matching the line of c11.
        EXPECT_NE(content.find("\t" + name + "\tv"), std::string::npos) << name << " missing from the jar";
        EXPECT_NE(echo.body.find(name + "=v"), std::string::npos) << name << " not sent back";
    }
    // Saving cookies must not loosen the mode, so it is checked again after the transfers.
    ASSERT_EQ(stat(jar.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HttpClientTest, AFormSendsItsPartsInOrderWithTheFileAsAJpegPicture) {
    ASSERT_TRUE(server_.ok());
    std::string file = dir_ + "zuno_sns_7.jpg";
    // The content is 2 + 7 + 2 = 11 bytes, and those around the word are not valid UTF-8. The
    // comparison below therefore shows that the file travels as raw bytes.
    std::ofstream(file, std::ios::binary) << std::string("\xff\xd8picture\xff\xd9", 11);
    CHttpRequest* request =
        makeRequest(Type::POST_FORM, server_.url("/upload"), "form", "", {"Content-Type: multipart/form-data"});
    request->setRequestForm({{CHttpForm::kFilePart, "img", file}, {4, "uuid", "7"}, {4, "username", "Bo Ann"}});
    CHttpClient::getInstance()->sendImmediate(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return deliveries_.size() == 1; }));
    const Delivery& d = deliveries_[0];
    ASSERT_TRUE(d.succeed) << d.error << " " << d.code << "\n" << d.header << d.body;
    // The request gave the content type without a boundary. The server must see one added, as it
    // could not split the parts without it.
    EXPECT_EQ(d.body.rfind("Content-Type: multipart/form-data; boundary=", 0), 0u) << d.body.substr(0, 200);

    // The echo holds the content type, a blank line and then the parts. Adding 2 skips both
    // newlines of that blank line.
    std::string parts = d.body.substr(d.body.find("\n\n") + 2);
    // A part is echoed as name, file name, content type and data with bars between them. Text
    // parts have no file name, hence the two bars in a row. Comparing one whole string fixes the
    // order of the parts as well.
    EXPECT_EQ(parts, "part=img|zuno_sns_7.jpg|Image/jpeg|" + std::string("\xff\xd8picture\xff\xd9", 11) +
                         "\npart=uuid||multipart/form-data|7\npart=username||multipart/form-data|Bo Ann\n");
}

TEST_F(HttpClientTest, AFormWhoseFileIsMissingIsNotSentAndSaysWhichFile) {
    ASSERT_TRUE(server_.ok());
    CHttpRequest* request = makeRequest(Type::POST_FORM, server_.url("/upload"), "form");
    request->setRequestForm({{CHttpForm::kFilePart, "img", dir_ + "gone.jpg"}, {4, "uuid", "7"}});
    CHttpClient::getInstance()->sendImmediate(request);
    request->release();
    ASSERT_TRUE(pumpUntil([&] { return deliveries_.size() == 1; }));
    EXPECT_FALSE(deliveries_[0].succeed);
    EXPECT_EQ(deliveries_[0].code, -1);
    // This text comes from the client and not from libcurl: the file is missed before a transfer
    // starts, so the server counts no hit.
    EXPECT_EQ(deliveries_[0].error, "cannot read the file " + dir_ + "gone.jpg");
    EXPECT_TRUE(logged("NET: cannot read the form file"));
    EXPECT_EQ(server_.hits("/upload"), 0);
}

// Runs the same client against a TLS server. The server is held by pointer because it needs the
// certificate files, which can be made only after the base SetUp() has created dir_.
class HttpsClientTest : public nettest::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        ASSERT_TRUE(testserver::makeTlsFiles(dir_, &tls_)) << "openssl could not make the test certificates";
        server_ = std::make_unique<testserver::HttpTestServer>(&tls_);
        ASSERT_TRUE(server_->ok());
    }
    void TearDown() override {
        // The base goes first: it destroys the client and runs the last frames while the server is
        // still up. The server follows.
        NetTest::TearDown();
        server_.reset();
    }
    testserver::TlsFiles tls_;
    std::unique_ptr<testserver::HttpTestServer> server_;
};

TEST_F(HttpsClientTest, AServerOfAnUnknownCaIsRefusedAndAcceptedWithTheCaFile) {
    Delivery refused = transfer(Type::GET, server_->url("/echo"));
    EXPECT_FALSE(refused.succeed);
    EXPECT_EQ(refused.code, -1);
    EXPECT_NE(refused.error.find("SSL certificate problem"), std::string::npos) << refused.error;
    // The handshake fails before any HTTP is spoken, so the server never sees a request for this
    // path.
    EXPECT_EQ(server_->hits("/echo"), 0);

    // Only the CA file changes between the two transfers, so the success below is due to it alone.
    CHttpClient::getInstance()->setSSLVerification(tls_.caFile);
    Delivery accepted = transfer(Type::POST, server_->url("/echo"), "a=1");
    EXPECT_TRUE(accepted.succeed) << accepted.error;
    EXPECT_NE(accepted.body.find("body=a=1"), std::string::npos);
}

TEST_F(HttpsClientTest, ACertificateForAnotherHostIsRefusedEvenWithTheCaFile) {
    CHttpClient::getInstance()->setSSLVerification(tls_.caFile);
    // The CA file is set, so the chain of the certificate passes and the host name is the one
    // thing left to refuse.
    Delivery d = transfer(Type::GET, server_->urlFor("localhost", "/echo"));
    EXPECT_FALSE(d.succeed);
    // The name check itself, not a connection that never reached the server.
    EXPECT_NE(d.error.find("subject name matches target host name 'localhost'"), std::string::npos) << d.error;
    EXPECT_EQ(server_->hits("/echo"), 0);
}

TEST_F(HttpClientTest, DestroyingTheClientLetsTheTransferFinishWithoutACallBackOrALeak) {
    ASSERT_TRUE(server_.ok());
    CHttpRequest* request = makeRequest(Type::GET, server_.url("/slow?ms=600"), "slow");
    CHttpClient::getInstance()->send(request);
    request->release();
    // The client must be destroyed while a transfer is running. Waiting for the server to start
    // its answer makes sure of that, and the 600 ms leave time to do it.
    ASSERT_TRUE(pumpUntil([&] { return server_.slowStarted() == 1; }));
    CHttpClient::destroyInstance();
    EXPECT_EQ(CHttpClient::peekInstance(), nullptr);
    // Two things must come true without a client: the server completes its answer, and the request
    // is freed by whatever still held it.
    ASSERT_TRUE(pumpUntil([&] { return server_.slowFinished() == 1 && CountedRequest::alive.load() == 0; }));
    pumpFor(0.1);
    EXPECT_TRUE(deliveries_.empty());

    // A new client works on its own worker.
    Delivery d = transfer(Type::GET, server_.url("/echo"), "", {}, false);
    EXPECT_TRUE(d.succeed);
}

TEST_F(HttpClientTest, AResetThatDropsAFinishedResponseFreesItAndTheNextAnswerIsTheNextRequests) {
    ASSERT_TRUE(server_.ok());
    // Counts over both rounds. The captured log is not cleared between them, so the message must
    // have been logged once after the first round and twice after the second.
    int resets = 0;
    for (bool immediate : {true, false}) {
        SCOPED_TRACE(immediate ? "immediate" : "queued");
        // The delivery of the previous round is removed, so the lookup of "dropped" below sees
        // this round only.
        deliveries_.clear();
        CHttpRequest* request = makeRequest(Type::GET, server_.url("/echo"), "dropped");
        if (immediate) {
            CHttpClient::getInstance()->sendImmediate(request);
        } else {
            CHttpClient::getInstance()->send(request);
        }
        request->release();
        // The transfer is done and its hand-over waits in the frame loop's queue; the reset drops it.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // This loop sleeps and runs no frames, because a frame would carry out the waiting
        // hand-over and leave the reset nothing to drop. The deadline of 20 s ends it if the
        // transfer never finishes.
        while (engine::Director::getMainThreadQueue().empty() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        engine::Director::reset();
        EXPECT_EQ(timesLogged("reset dropped 1 function(s)"), ++resets);
        // The dropped function held the last reference to the request, so dropping it must free
        // the request too.
        EXPECT_EQ(CountedRequest::alive.load(), 0);

        Delivery d = transfer(Type::GET, server_.url("/echo?after=reset"), "", {}, immediate);
        EXPECT_TRUE(d.succeed);
        EXPECT_EQ(deliveryOf("dropped"), nullptr);
        EXPECT_EQ(CountedRequest::alive.load(), 0);
    }
}

TEST_F(HttpClientTest, AThousandImmediateRequestsInABurstAreEachDeliveredOnceOnTheFrameLoop) {
    ASSERT_TRUE(server_.ok());
    constexpr int kRequests = 1000;
    CHttpClient* client = CHttpClient::getInstance();
    for (int i = 0; i < kRequests; ++i) {
        CHttpRequest* request = makeRequest(Type::GET, server_.url("/ok"), std::to_string(i));
        client->sendImmediate(request);
        request->release();
    }
    // The wait accepts more than 1000 deliveries, so a duplicate does not stall it. The short pump
    // and the exact count after it then catch any extra one. The limit is 120 s instead of the
    // usual 20 for so many transfers.
    ASSERT_TRUE(pumpUntil([&] { return deliveries_.size() >= kRequests; }, 120));
    pumpFor(0.1);
    ASSERT_EQ(deliveries_.size(), static_cast<size_t>(kRequests));
    std::set<std::string> tags;
    int failed = 0, offThread = 0;
    std::string firstError;
    for (const Delivery& d : deliveries_) {
        tags.insert(d.tag);
        // failed++ yields the old value, so the text is stored for the first failure only while
        // the count goes on.
        if (!d.succeed && failed++ == 0) firstError = std::to_string(d.code) + " " + d.error;
        if (!d.onFrameThread) ++offThread;
    }
    // 1000 deliveries with 1000 different tags leave no room for a request delivered twice or not
    // at all.
    EXPECT_EQ(tags.size(), static_cast<size_t>(kRequests));
    EXPECT_EQ(failed, 0) << "first failure: " << firstError;
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(CountedRequest::alive.load(), 0);
}

}  // namespace
