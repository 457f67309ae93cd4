// Headless frames per second: the title screen and a classic round with a tap every 20 frames,
// on the real assets, drawn into the null renderer (command list built, draw calls counted).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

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

void BM_TitleFrame(benchmark::State& state) {
    Game game;
    for (auto _ : state) engine::Director::getInstance()->mainLoop(1.0f / 60);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = game.renderer.stats().drawCalls;
}
BENCHMARK(BM_TitleFrame);

// A classic round kept alive: a tap every 20 frames climbs steadily; a round that ends is restarted
// outside the timing.
void BM_ClassicRoundFrame(benchmark::State& state) {
    Game game;
    game.tap();
    int frame = 0;
    for (auto _ : state) {
        if (++frame % 20 == 0) game.tap();
        engine::Director::getInstance()->mainLoop(1.0f / 60);
        if (game.layer->isOver) {
            state.PauseTiming();
            ConfigureReader::getInstance()->reload();
            engine::Scene* scene = HelloWorld::createScene();
            engine::Director::getInstance()->replaceScene(scene);
            game.layer = static_cast<HelloWorld*>(scene->getChildByName("Hello"));
            for (int i = 0; i < 90; ++i) engine::Director::getInstance()->mainLoop(1.0f / 60);
            game.tap();
            state.ResumeTiming();
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["climb"] = game.layer->climbHeight;
}
BENCHMARK(BM_ClassicRoundFrame);

}  // namespace

BENCHMARK_MAIN();
