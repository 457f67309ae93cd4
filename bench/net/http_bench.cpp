// Requests per second through CHttpClient::sendImmediate and send against the local server, the
// frame-loop cost of delivering one response, and plain libcurl easy transfers (one at a time, and one
// thread each) as the reference. The server runs in the same process on 127.0.0.1.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "net/CHttpClient.h"
#include "servers/http_test_server.h"

namespace {

// Times batches of this many requests through the client and through bare libcurl, so that the
// client's overhead can be read off the difference. The client runs send a batch, then drain the
// main-thread queue themselves, standing in for the frame loop, until g_delivered reaches the
// batch size. The delivery run times a single drain instead. main() sets up libcurl and the client
// before any run and takes the client down after the last.
constexpr int kBatch = 100;

testserver::HttpTestServer& server() {
    // Started by the first call and kept until the process exits, so all the benchmarks share one
    // server.
    static testserver::HttpTestServer instance;
    return instance;
}

int g_delivered = 0;  // frame-loop thread

// The caller owns the returned reference and releases it after handing the request to the client.
CHttpRequest* okRequest() {
    auto* request = new CHttpRequest();
    request->setRequestType(CHttpRequest::Type::GET);
    request->setUrl(server().url("/ok"));
    request->setResponseCallback([](CHttpClient*, CHttpResponse* response) {
        // A failed response is not counted, so one failure in a batch shows up as
        // waitForDeliveries() running into its deadline.
        if (response->isSucceed()) ++g_delivered;
    });
    return request;
}

// Runs the frame loop's hand-over until `count` successful deliveries have arrived.
bool waitForDeliveries(int count) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (g_delivered < count) {
        if (std::chrono::steady_clock::now() > end) return false;
        // The call-backs run inside this drain, on this thread, which is why the counter can be a
        // plain int.
        engine::Director::getMainThreadQueue().drain();
        std::this_thread::yield();
    }
    return true;
}

void runClientBatch(benchmark::State& state, bool immediate) {
    if (!server().ok()) {
        state.SkipWithError("the local server did not start");
        return;
    }
    CHttpClient* client = CHttpClient::getInstance();
    for (auto _ : state) {
        // The previous batch was waited for in full, so no late delivery can slip into the new
        // count.
        g_delivered = 0;
        for (int i = 0; i < kBatch; ++i) {
            CHttpRequest* request = okRequest();
            if (immediate) {
                client->sendImmediate(request);
            } else {
                client->send(request);
            }
            request->release();
        }
        if (!waitForDeliveries(kBatch)) {
            state.SkipWithError("requests failed or timed out");
            return;
        }
    }
    // Makes the reported rate requests, not batches: 10 iterations count as 1000 items.
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_SendImmediate(benchmark::State& state) { runClientBatch(state, true); }
void BM_SendQueued(benchmark::State& state) { runClientBatch(state, false); }

// The frame-loop side only: the drain that runs one delivery (call-back and releases).
void BM_DeliveryOnTheFrameLoop(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("the local server did not start");
        return;
    }
    CHttpClient* client = CHttpClient::getInstance();
    for (auto _ : state) {
        g_delivered = 0;
        CHttpRequest* request = okRequest();
        client->sendImmediate(request);
        request->release();
        while (engine::Director::getMainThreadQueue().empty()) std::this_thread::yield();
        // The clock starts only once the delivery is queued, which keeps the transfer itself out
        // of the figure.
        auto start = std::chrono::steady_clock::now();
        engine::Director::getMainThreadQueue().drain();
        auto stop = std::chrono::steady_clock::now();
        // Used as the iteration's time because the benchmark is registered with UseManualTime().
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        if (g_delivered != 1) {
            state.SkipWithError("the delivery failed");
            return;
        }
    }
}

// libcurl takes any return other than the full byte count as a write error and aborts the
// transfer; without a call-back it would print the body to stdout.
size_t discardBody(char*, size_t size, size_t count, void*) { return size * count; }

bool plainTransfer(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    // Keeps libcurl from using signals for timeouts, which matters when many threads transfer at
    // once.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    long code = 0;
    bool ok = curl_easy_perform(curl) == CURLE_OK &&
              curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code == 200;
    // Reached on success and failure alike; the connection goes with the handle, so the next
    // transfer opens a new one.
    curl_easy_cleanup(curl);
    return ok;
}

// Reference for send: a fresh easy handle per transfer, one after another on this thread.
void BM_PlainCurlSequential(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("the local server did not start");
        return;
    }
    std::string url = server().url("/ok");
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            if (!plainTransfer(url)) {
                state.SkipWithError("a plain transfer failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Reference for sendImmediate: one thread per transfer, joined.
void BM_PlainCurlThreadEach(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("the local server did not start");
        return;
    }
    std::string url = server().url("/ok");
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // Chars rather than bools: vector<bool> packs its elements into shared words, and the
        // threads' writes would race.
        std::vector<char> ok(kBatch, 0);
        // The index is captured by value since the loop moves on; the rest is by reference and
        // outlives the threads because they are joined below.
        for (int i = 0; i < kBatch; ++i) threads.emplace_back([&, i] { ok[i] = plainTransfer(url); });
        for (auto& thread : threads) thread.join();
        for (char result : ok) {
            if (!result) {
                state.SkipWithError("a plain transfer failed");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

// Most of the work happens on other threads, so rates are based on wall-clock time, not this
// thread's CPU time.
BENCHMARK(BM_SendImmediate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SendQueued)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCurlThreadEach)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainCurlSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each iteration waits for a real transfer, so a fixed count keeps the run short.
BENCHMARK(BM_DeliveryOnTheFrameLoop)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(5000);

int main(int argc, char** argv) {
    engine::setLogToStderr(false);
    // Done while no transfer thread exists, before the client and the benchmarks use libcurl.
    curl_global_init(CURL_GLOBAL_ALL);
    CHttpClient::getInstance();
    benchmark::Initialize(&argc, argv);
    // Initialize() has removed the flags it knows; a leftover one ends the run before anything is
    // measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroyed before main() returns, and so before the static server goes away.
    CHttpClient::destroyInstance();
    return 0;
}
