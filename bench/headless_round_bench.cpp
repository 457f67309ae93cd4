// Headless steps per second: the title screen and a classic round with a tap every 20 steps, on the
// real assets, stepped as the headless runner steps them (no draw pass), and the round once more
// with the draw pass into the null renderer (as with --stats). Under callgrind (bench/headless_steps.sh)
// each run's timed steps are counted alone and dumped with their number, for instructions per step.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "desktop/app_boot.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/null_renderer.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/glview.h"
#include "engine/scene/scene.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"

namespace {

struct Game {
    engine::render::NullRenderer renderer;
    HelloWorld* layer = nullptr;
    int touch = 0;

    Game() {
        engine::setLogToStderr(false);
        static std::string data = std::filesystem::temp_directory_path().string() + "/wallhoppers-bench/";
        engine::Director::reset();
        engine::FileUtils::reset();
        runner::bootEngine(WALLHOPPERS_RESOURCES_DIR, data, 7);
        auto* files = engine::FileUtils::getInstance();
        for (const char* path : {"res", "fonts", "music", "roles"}) files->addSearchPath(path);
        auto* director = engine::Director::getInstance();
        engine::GLView* view = engine::GLView::createWithRect("bench", engine::Rect(0, 0, 600, 900));
        director->setOpenGLView(view);
        view->setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::NO_BORDER);
        director->setRenderer(&renderer);
        engine::Scene* scene = HelloWorld::createScene();
        director->runWithScene(scene);
        layer = static_cast<HelloWorld*>(scene->getChildByName("Hello"));
        for (int i = 0; i < 90; ++i) director->mainLoop(1.0f / 60);
    }
    void tap() {
        auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        dispatcher->queueTouchBegan(touch, {320, 568});
        dispatcher->queueTouchEnded(touch, {320, 568});
        ++touch;
    }
};

// Counts the timed steps of one run under callgrind (nothing otherwise); the dump is named after the
// benchmark and its number of steps.
class Counted {
public:
    Counted(benchmark::State& state, const char* name) : state_(state), name_(name) { resume(); }
    ~Counted() {
        pause();
        if (!RUNNING_ON_VALGRIND) return;
        std::string name = name_ + " steps=" + std::to_string(state_.iterations());
        CALLGRIND_DUMP_STATS_AT(name.c_str());
    }
    void pause() { CALLGRIND_STOP_INSTRUMENTATION; }
    void resume() {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
    }

private:
    benchmark::State& state_;
    std::string name_;
};

// Under callgrind a fixed number of steps (50 s of game time), which the count is averaged over.
void fixedUnderValgrind(benchmark::internal::Benchmark* b) {
    if (RUNNING_ON_VALGRIND) b->Iterations(3000);
}

void report(benchmark::State& state) {
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_TitleStep(benchmark::State& state) {
    Game game;
    {
        Counted counted(state, "BM_TitleStep");
        for (auto _ : state) engine::Director::getInstance()->mainLoop(1.0f / 60, false);
    }
    report(state);
}
BENCHMARK(BM_TitleStep)->Apply(fixedUnderValgrind);

// A classic round kept alive: a tap every 20 steps climbs steadily; a round that ends is restarted
// outside the timing (and outside the count).
void roundSteps(benchmark::State& state, const char* name, bool draw) {
    Game game;
    game.tap();
    // The round starts in the step that takes the tap: that step is not one of the round's.
    engine::Director::getInstance()->mainLoop(1.0f / 60, draw);
    int frame = 0;
    {
        Counted counted(state, name);
        for (auto _ : state) {
            if (++frame % 20 == 0) game.tap();
            engine::Director::getInstance()->mainLoop(1.0f / 60, draw);
            if (game.layer->isOver) {
                state.PauseTiming();
                counted.pause();
                ConfigureReader::getInstance()->reload();
                engine::Scene* scene = HelloWorld::createScene();
                engine::Director::getInstance()->replaceScene(scene);
                game.layer = static_cast<HelloWorld*>(scene->getChildByName("Hello"));
                for (int i = 0; i < 90; ++i) engine::Director::getInstance()->mainLoop(1.0f / 60);
                game.tap();
                engine::Director::getInstance()->mainLoop(1.0f / 60, draw);
                CALLGRIND_START_INSTRUMENTATION;
                state.ResumeTiming();
            }
        }
    }
    report(state);
    state.counters["climb"] = game.layer->climbHeight;
    if (draw) state.counters["draws"] = game.renderer.stats().drawCalls;
}

void BM_ClassicRoundStep(benchmark::State& state) { roundSteps(state, "BM_ClassicRoundStep", false); }
BENCHMARK(BM_ClassicRoundStep)->Apply(fixedUnderValgrind);

void BM_ClassicRoundStepDrawn(benchmark::State& state) { roundSteps(state, "BM_ClassicRoundStepDrawn", true); }
BENCHMARK(BM_ClassicRoundStepDrawn)->Apply(fixedUnderValgrind);

}  // namespace

BENCHMARK_MAIN();
