// Headless steps per second of a seeded classic round with its shaft full (walls, coin runs,
// obstacles and pickups up to 5000 points ahead), near the start and from 20,000 points of height
// on, and the allocations per step once the round runs. The bubble's flag is held on, so the
// autopilot's bird climbs through everything it touches instead of dying.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "alloc/counting_new.h"
#include "desktop/app_boot.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/null_renderer.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/glview.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"

namespace {

constexpr uint64_t kSeed = 2024;

struct Round {
    engine::render::NullRenderer renderer;
    HelloWorld* layer = nullptr;
    int touch = 0;

    Round() {
        engine::setLogToStderr(false);
        static std::string data = std::filesystem::temp_directory_path().string() + "/wallhoppers-shaft-bench/";
        engine::Director::reset();
        engine::FileUtils::reset();
        runner::bootEngine(WALLHOPPERS_RESOURCES_DIR, data, kSeed);
        auto* files = engine::FileUtils::getInstance();
        for (const char* path : {"res", "fonts", "music", "roles"}) files->addSearchPath(path);
        auto* director = engine::Director::getInstance();
        engine::GLView* view = engine::GLView::createWithRect("bench", engine::Rect(0, 0, 600, 900));
        director->setOpenGLView(view);
        view->setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::NO_BORDER);
        director->setRenderer(&renderer);
        ConfigureReader::getInstance()->reload();
        ConfigureReader::getInstance()->gameMode = 1;
        engine::Scene* scene = HelloWorld::createScene();
        director->runWithScene(scene);
        layer = static_cast<HelloWorld*>(scene->getChildByName("Hello"));
        for (int i = 0; i < 90; ++i) director->mainLoop(1.0f / 60);
        tap();
        // The lanes fill one object per lane and frame: after two seconds the shaft is full.
        for (int i = 0; i < 120; ++i) step();
    }
    void tap() {
        auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
        dispatcher->queueTouchBegan(touch, {320, 568});
        dispatcher->queueTouchEnded(touch, {320, 568});
        ++touch;
    }
    // One step of the round: taps whenever the bird falls, as fast as it can climb.
    void step() {
        ConfigureReader::getInstance()->propBOn = true;
        if (layer->speedY < 0) tap();
        engine::Director::getInstance()->mainLoop(1.0f / 60);
    }
    int objects() const {
        return static_cast<int>(layer->leftWallLayer->getChildrenCount() + layer->rightWallLayer->getChildrenCount() +
                                layer->middleLayer->getChildrenCount());
    }
};

void run(benchmark::State& state, Round& round) {
    long before = alloc_count::allocations();
    for (auto _ : state) round.step();
    long allocations = alloc_count::allocations() - before;
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs/step"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["objects"] = round.objects();
    state.counters["height"] = round.layer->climbHeight;
    if (round.layer->isOver) state.SkipWithError("the round ended");
}

void BM_FullShaftAtTheStart(benchmark::State& state) {
    Round round;
    run(state, round);
}
BENCHMARK(BM_FullShaftAtTheStart)->Iterations(1200);

void BM_FullShaftFrom20000(benchmark::State& state) {
    Round round;
    while (round.layer->climbHeight < 20000 && !round.layer->isOver) round.step();
    run(state, round);
}
BENCHMARK(BM_FullShaftFrom20000)->Iterations(1200);

}  // namespace

BENCHMARK_MAIN();
