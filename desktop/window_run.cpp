// Windowed frame loop. Logic always advances in whole 1/60 s steps (at most kMaxStepsPerFrame per
// displayed frame, so a stall slows the game instead of making it jump); drawing happens once per
// frame. Leaving by any way (close, an Escape that no screen takes, --frames) saves as entering the
// background does.
#include "desktop/window_run.h"

#include "desktop/process_clock.h"
#include "desktop/replay_session.h"

#include <cstdio>

#ifdef WALLHOPPERS_HAS_DESKTOP
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "app/LaunchHandler.h"
#include "desktop/audio_start.h"
#include "desktop/data_dir_watch.h"
#include "engine/base/log.h"
#include "desktop/desktop_platform.h"
#include "desktop/run_log.h"
#include "engine/audio/audio_engine.h"
#include "engine/input/event_dispatcher.h"
#include "engine/platform/desktop/gl_readback.h"
#include "engine/platform/desktop/gl_renderer.h"
#include "engine/platform/desktop/sdl_glview.h"
#include "engine/scene/director.h"
#include "store/ConfigureReader.h"
#endif

namespace runner {

#ifndef WALLHOPPERS_HAS_DESKTOP

int runWindowed(const Options&, const Replay*) {
    std::fprintf(stderr, "wallhoppers: this build has no window (SDL2 was not found); run it with --headless\n");
    return 2;
}

#else

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kMaxStepsPerFrame = 4;

using Clock = std::chrono::steady_clock;

std::string rendererName(const engine::desktop::GLFunctions& gl) {
    auto text = [&](GLenum name) {
        const GLubyte* value = gl.GetString ? gl.GetString(name) : nullptr;
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string("unknown");
    };
    return text(GL_RENDERER) + ", version " + text(GL_VERSION);
}

}  // namespace

int runWindowed(const Options& options, const Replay* replay) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "wallhoppers: cannot open a window: %s\n", SDL_GetError());
        return 1;
    }
    engine::desktop::WindowOptions windowOptions;
    windowOptions.fullscreen = options.fullscreen;
    if (options.windowGiven) {
        windowOptions.width = options.windowWidth;
        windowOptions.height = options.windowHeight;
    }
    engine::desktop::SdlGLView::installFactory(windowOptions);
    // The device opens while the window does; the first frame does not wait for it.
    AudioStart audio;
    audio.begin();
    if (options.mute) ConfigureReader::getInstance()->soundOn = false;
    DesktopPlatform platform(options);

    engine::Director* director = engine::Director::getInstance();
    ReplayRecorder recording;
    if (!options.recordFile.empty())
        recording.start(options.seed.value_or(0), options.windowWidth, options.windowHeight);
    std::unique_ptr<ReplayPlayer> player;
    if (replay) player.reset(new ReplayPlayer(*replay));
    LaunchHandler handler;
    LaunchHandler::requestSurfaceAttributes();
    handler.onLaunched();
    auto* view = dynamic_cast<engine::desktop::SdlGLView*>(director->getOpenGLView());
    if (!view) {
        std::fprintf(stderr, "wallhoppers: no window could be opened (see the log above)\n");
        return 1;
    }
    std::unique_ptr<engine::desktop::GLRenderer> renderer = engine::desktop::GLRenderer::create(view->gl());
    if (!renderer) {
        std::fprintf(stderr, "wallhoppers: the GL renderer could not start (see the log above)\n");
        return 1;
    }
    director->setRenderer(renderer.get());
    logBackends(rendererName(view->gl()), "opened on a thread of its own (its line follows)");

    bool background = false;
    view->onFocusLost = [&] {
        if (background) return;
        background = true;
        handler.onEnterBackground();
        logSaved("on leaving the window");
    };
    view->onFocusGained = [&] {
        if (!background) return;
        background = false;
        handler.onEnterForeground();
    };

    // The renderer follows the drawable, and draws the game where the window shows it.
    int width = 0, height = 0;
    auto fitRenderer = [&] {
        view->getDrawableSize(&width, &height);
        renderer->setTargetSize(width, height);
        renderer->setViewport(view->getPresentRect(engine::Size(float(width), float(height))));
    };

    uint64_t steps = 0;
    uint64_t drawn = 0;
    double pending = 0;
    auto started = Clock::now();
    auto last = started;
    while (!options.frames || steps < *options.frames) {
        auto frameStart = Clock::now();
        audio.poll();
        view->pollEvents();
        if (view->windowShouldClose()) break;
        // A replay plays alone: the player's touches are dropped (closing and F11 still work).
        if (player) director->getEventDispatcher()->discardQueuedTouches();

        // A long stall (a dragged window, a debugger) is not caught up on.
        pending += std::min(std::chrono::duration<double>(frameStart - last).count(), 0.25);
        last = frameStart;
        int taken = 0;
        while (pending >= kStep && taken < kMaxStepsPerFrame && (!options.frames || steps < *options.frames)) {
            // In the background the game does not advance, so those steps do not count for --frames.
            bool advances = director->isAnimating();
            if (player) player->queueNextStep();
            director->mainLoop(static_cast<float>(kStep), false);
            pending -= kStep;
            ++taken;
            if (advances) ++steps;
        }
        if (taken == kMaxStepsPerFrame) pending = std::min(pending, kStep);

        fitRenderer();
        director->drawScene();
        if (++drawn == 1) engine::log("window: first frame %.1f ms after the start", millisecondsSinceStart());
        checkDataDirEverySecond();

        // Without vsync (or when the driver ignores it) sleep off the rest of the frame.
        double spent = std::chrono::duration<double>(Clock::now() - frameStart).count();
        if (!view->hasVsync() || spent < kStep / 4) {
            if (spent < kStep) std::this_thread::sleep_for(std::chrono::duration<double>(kStep - spent));
        }
    }
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();

    int exitCode = 0;
    if (!options.screenshotFile.empty()) {
        // Drawn again into the back buffer and read before any swap, so it is what the window shows.
        fitRenderer();
        engine::render::CommandList list;
        director->buildCommandList(list);
        renderer->render(list, director->getVisibleOrigin(), director->getVisibleSize(), director->getClearColor());
        if (!engine::desktop::saveFramebufferPNG(view->gl(), width, height, options.screenshotFile)) exitCode = 1;
    }

    // A report sent just before the window closed still gets its answer logged.
    waitForTransfers();
    if (options.stateHash) reportStateHash(director);
    if (!options.recordFile.empty() && !finishRecording(recording, steps, options.recordFile)) exitCode = 1;

    if (!background) {
        handler.onEnterBackground();
        logSaved("on quitting");
    }

    if (options.stats) {
        engine::render::DrawStats stats = renderer->stats();
        std::fprintf(stderr,
                     "window: %llu steps, %llu frames in %.3f s (%.1f frames/s); last frame %u draw calls, %u quads, "
                     "%u atlas pages\n",
                     static_cast<unsigned long long>(steps), static_cast<unsigned long long>(drawn), seconds,
                     seconds > 0 ? drawn / seconds : 0.0, stats.drawCalls, stats.quads,
                     renderer->textures().pageCount());
    }
    director->setRenderer(nullptr);
    renderer.reset();
    // Back to the silent engine so the mixer closes while SDL is still up; the window goes with
    // the view. SDL itself is left to the process exit, which keeps the GL driver loaded to the end.
    audio.finish();
    engine::AudioEngine::setInstance(nullptr);
    director->setOpenGLView(nullptr);
    return exitCode;
}

#endif

}  // namespace runner
