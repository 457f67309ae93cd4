// Headless budgets of a seeded bot round. The bot plays once with the bubble's flag held on (so its
// bird climbs on through what it touches) and its taps are kept; the measured runs replay those taps
// on the same seed without the bot's thinking, so only the game's own step is timed: steps per
// second and allocations per step near the start, from 10,000 and from 25,000 points of height, and
// the per-step CPU time p50 and p99 over the first 10,000 steps; and the peak memory of a process
// whose bot plays 20,000 steps of such a round.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "alloc/counting_new.h"
#include "desktop/bot.h"
#include "engine/base/log.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"

namespace {

constexpr uint64_t kSeed = 2024;
constexpr int kMode = 3;  // the scrolling dark mode: the screen forces the climb on
constexpr size_t kMaxSteps = 60 * 60 * 8;

std::string dataDir() { return (std::filesystem::temp_directory_path() / "wallhoppers-bot-bench").string(); }

struct Recording {
    std::vector<bool> taps;
    std::vector<int> heights;  // climbHeight after each step
};

const Recording& recording() {
    static Recording r = [] {
        engine::setLogToStderr(false);
        Recording rec;
        runner::BotSession session(WALLHOPPERS_RESOURCES_DIR, dataDir(), kSeed, kMode);
        session.start();
        while (rec.taps.size() < kMaxSteps && !session.game()->isOver &&
               (rec.heights.empty() || rec.heights.back() < 26000 || rec.taps.size() < 11000)) {
            ConfigureReader::getInstance()->propBOn = true;
            bool tap = session.decide();
            session.advance(tap);
            rec.taps.push_back(tap);
            rec.heights.push_back(session.game()->climbHeight);
        }
        return rec;
    }();
    return r;
}

struct Replay {
    runner::BotSession session{WALLHOPPERS_RESOURCES_DIR, dataDir(), kSeed, kMode};
    size_t next = 0;
    Replay() { session.start(); }
    bool step() {
        const Recording& r = recording();
        if (next >= r.taps.size()) return false;
        ConfigureReader::getInstance()->propBOn = true;
        session.advance(r.taps[next++]);
        return true;
    }
};

void measure(benchmark::State& state, int height) {
    const Recording& r = recording();
    size_t from =
        std::find_if(r.heights.begin(), r.heights.end(), [&](int h) { return h >= height; }) - r.heights.begin();
    if (from + 1200 > r.taps.size()) {
        state.SkipWithError("the recorded round does not reach that height");
        return;
    }
    Replay replay;
    while (replay.next < from) replay.step();
    long before = alloc_count::allocations();
    for (auto _ : state) replay.step();
    long allocations = alloc_count::allocations() - before;
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["objects"] = replay.session.objects();
    state.counters["height"] = replay.session.game()->climbHeight;
}

void BM_BotRoundAtTheStart(benchmark::State& state) { measure(state, 0); }
BENCHMARK(BM_BotRoundAtTheStart)->Iterations(1200);

void BM_BotRoundFrom10000(benchmark::State& state) { measure(state, 10000); }
BENCHMARK(BM_BotRoundFrom10000)->Iterations(1200);

void BM_BotRoundFrom25000(benchmark::State& state) { measure(state, 25000); }
BENCHMARK(BM_BotRoundFrom25000)->Iterations(1200);

// CPU time of each of the first 10,000 steps, read with the thread's CPU clock.
void BM_StepTimePercentiles(benchmark::State& state) {
    std::vector<double> micros;
    micros.reserve(10000);
    for (auto _ : state) {
        Replay replay;
        micros.clear();
        for (int i = 0; i < 10000; ++i) {
            timespec a, b;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
            bool stepped = replay.step();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
            if (!stepped) break;
            micros.push_back(static_cast<double>(b.tv_sec - a.tv_sec) * 1e6 +
                             static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e3);
        }
    }
    if (micros.size() < 10000) {
        state.SkipWithError("the recorded round is shorter than 10,000 steps");
        return;
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
    // Every advance() of this run: the recording (the same steps, with the bot's thinking apart) and
    // the timed replay; tools/perf/budgets.py divides callgrind's count of them by this.
    state.counters["advances"] = static_cast<double>(recording().taps.size() + micros.size());
}
BENCHMARK(BM_StepTimePercentiles)->Iterations(1)->Unit(benchmark::kMillisecond);

// The process's peak resident memory after the bot played 20,000 steps of the round, the shaft
// growing all the way. Run it in a process of its own (tools/perf/budgets.py does): any benchmark
// run before it in the same process counts towards the peak.
void BM_PeakMemory20000Steps(benchmark::State& state) {
    for (auto _ : state) {
        engine::setLogToStderr(false);
        runner::BotSession session(WALLHOPPERS_RESOURCES_DIR, dataDir(), kSeed, kMode);
        session.start();
        int steps = 0;
        for (; steps < 20000 && !session.game()->isOver; ++steps) {
            ConfigureReader::getInstance()->propBOn = true;
            session.step();
        }
        if (steps < 20000) {
            state.SkipWithError("the round ended before 20,000 steps");
            return;
        }
        state.counters["height"] = session.game()->climbHeight;
        state.counters["objects"] = session.objects();
    }
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux: kilobytes
}
BENCHMARK(BM_PeakMemory20000Steps)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
