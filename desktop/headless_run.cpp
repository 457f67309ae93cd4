// Headless frame loop: every step is 1/60 s; taps, drags and dumps are keyed by step number. Steps
// are not drawn unless --stats asks for the draw pass's figures.
#include "desktop/headless_run.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "app/LaunchHandler.h"
#include "desktop/data_dir_watch.h"
#include "desktop/desktop_platform.h"
#include "desktop/event_recorder.h"
#include "desktop/replay_session.h"
#include "desktop/run_log.h"
#include "desktop/state_hash.h"
#include "desktop/scene_dump.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/net/http_facility.h"
#include "engine/platform/headless/headless_glview.h"
#include "engine/render/null_renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/glview.h"
#include "engine/scene/scene.h"
#include "store/ConfigureReader.h"

#ifdef WALLHOPPERS_HAS_DESKTOP
#include "engine/platform/desktop/egl_capture.h"
#endif

namespace runner {
namespace {

volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

#ifdef WALLHOPPERS_HAS_DESKTOP
using Capture = std::unique_ptr<engine::desktop::EglCapture>;
#else
using Capture = std::unique_ptr<int>;
#endif

// The offscreen target of --screenshot, made before the first step so that a size the driver
// cannot take is refused at once rather than after all the frames (main refuses what no picture
// can hold).
bool prepareScreenshot(const Options& options, Capture* capture) {
#ifdef WALLHOPPERS_HAS_DESKTOP
    *capture = engine::desktop::EglCapture::create(options.windowWidth, options.windowHeight);
    if (!*capture) {
        std::fprintf(stderr, "wallhoppers: no offscreen GL for a %dx%d --screenshot (see the log file)\n",
                     options.windowWidth, options.windowHeight);
        return false;
    }
    return true;
#else
    (void)capture;
    std::fprintf(stderr, "wallhoppers: --screenshot %s needs the desktop backend (EGL, GL ES 2.0)\n",
                 options.screenshotFile.c_str());
    return false;
#endif
}

// The frame after the last step, drawn offscreen at the frame size with the game's picture where
// the window would show it.
bool writeScreenshot(const Options& options, Capture& capture, engine::Director* director) {
#ifdef WALLHOPPERS_HAS_DESKTOP
    engine::Size target(float(options.windowWidth), float(options.windowHeight));
    capture->renderer().setViewport(director->getOpenGLView()->getPresentRect(target));
    capture->drawScene(director);
    if (!capture->savePNG(options.screenshotFile)) return false;
    if (options.stats) {
        engine::render::DrawStats stats = capture->renderer().stats();
        std::fprintf(stderr, "screenshot: %u draw calls, %u quads, %u clipping groups, %u atlas pages\n",
                     stats.drawCalls, stats.quads, stats.stencilGroups, capture->renderer().textures().pageCount());
    }
    return true;
#else
    (void)options;
    (void)capture;
    (void)director;
    return false;
#endif
}

}  // namespace

void openHeadlessDisplay(int width, int height) {
    // As on the phone: the surface is described before the display exists.
    LaunchHandler::requestSurfaceAttributes();
    engine::HeadlessGLView* view = engine::HeadlessGLView::create(
        "My Game", engine::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    view->useDesktopShape(true);
    engine::Director::getInstance()->setOpenGLView(view);
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
}

int runHeadless(const Options& options, const Replay* replay) {
    std::unique_ptr<EventRecorder> recorder;
    if (!options.eventsFile.empty()) {
        recorder.reset(new EventRecorder());
        if (!recorder->open(options.eventsFile)) return 1;
    }
    FILE* dump = stdout;
    if (!options.dumpFile.empty()) {
        dump = std::fopen(options.dumpFile.c_str(), "w");
        if (!dump) {
            engine::log("RUNNER: cannot write the dump file %s", options.dumpFile.c_str());
            return 1;
        }
    }

    Capture capture;
    if (!options.screenshotFile.empty() && !prepareScreenshot(options, &capture)) return 1;

    openHeadlessDisplay(options.windowWidth, options.windowHeight);
    engine::Director* director = engine::Director::getInstance();
    engine::render::NullRenderer renderer;
    director->setRenderer(&renderer);

    if (options.mute) ConfigureReader::getInstance()->soundOn = false;
    DesktopPlatform platform(options);

    ReplayRecorder recording;
    if (!options.recordFile.empty())
        recording.start(options.seed.value_or(0), options.windowWidth, options.windowHeight);
    std::unique_ptr<ReplayPlayer> player;
    if (replay) player.reset(new ReplayPlayer(*replay));

    logBackends(
        options.screenshotFile.empty() ? "none (headless)" : "none (headless; EGL offscreen for the screenshot)",
        "none (headless: sounds are recorded, not played)");
    LaunchHandler handler;
    handler.onLaunched();

    std::multimap<uint64_t, Tap> taps;
    for (const Tap& tap : options.taps) taps.emplace(tap.frame, tap);

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const float step = 1.0f / 60.0f;
    // Nothing the game does depends on drawing, so only --stats (which reports the draw pass) pays for
    // one every step; a screenshot draws its own frame at the end, and dumps read the tree itself.
    const bool drawEachStep = options.stats;
    int touchId = 0;
    std::vector<int> dragIds(options.drags.size(), 0);
    uint64_t frame = 0;
    auto started = std::chrono::steady_clock::now();
    while (!stopRequested && (!options.frames || frame < *options.frames)) {
        ++frame;
        if (recorder) recorder->setFrame(frame);
        auto range = taps.equal_range(frame);
        for (auto it = range.first; it != range.second; ++it) {
            engine::Vec2 point =
                it->second.atCentre ? director->getVisibleOrigin() + engine::Vec2(director->getVisibleSize().width / 2,
                                                                                  director->getVisibleSize().height / 2)
                                    : engine::Vec2(it->second.x, it->second.y);
            director->getEventDispatcher()->queueTouchBegan(touchId, point);
            director->getEventDispatcher()->queueTouchEnded(touchId, point);
            ++touchId;
        }
        if (player) player->queueNextStep();
        for (size_t i = 0; i < options.drags.size(); ++i) {
            const Drag& drag = options.drags[i];
            if (frame < drag.from || frame > drag.to) continue;
            float t = static_cast<float>(frame - drag.from) / static_cast<float>(drag.to - drag.from);
            engine::Vec2 point(drag.x1 + (drag.x2 - drag.x1) * t, drag.y1 + (drag.y2 - drag.y1) * t);
            engine::EventDispatcher* events = director->getEventDispatcher();
            if (frame == drag.from) {
                dragIds[i] = touchId++;
                events->queueTouchBegan(dragIds[i], point);
                continue;
            }
            events->queueTouchMoved(dragIds[i], point);
            if (frame == drag.to) events->queueTouchEnded(dragIds[i], point);
        }
        director->mainLoop(step, drawEachStep);
        if (frame % 60 == 0) checkDataDirEverySecond();
        if (options.realtime) {
            // Paced as the window is: step N ends no earlier than N / 60 s after the start.
            std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(frame / 60.0)));
        }
        if (options.dumpFrames.count(frame)) {
            std::fprintf(dump, "{\"frame\":%llu,\"t\":%.6f,\"scene\":%s}\n", static_cast<unsigned long long>(frame),
                         frame / 60.0, dumpNode(director->getRunningScene()).c_str());
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // The steps may have run far faster than real time: answers still on their way get a last
    // chance to arrive and are delivered here, on the frame-loop thread, before the save.
    waitForTransfers();

    bool shotFailed = !options.screenshotFile.empty() && !writeScreenshot(options, capture, director);
    if (options.stateHash) reportStateHash(director);
    bool recordFailed = !options.recordFile.empty() && !finishRecording(recording, frame, options.recordFile);

    // Leaving, as a phone does when the player leaves: what the game saves then is saved now, also
    // when the screenshot could not be written.
    handler.onEnterBackground();
    logSaved("at the end of the run");

    if (options.stats) {
        engine::render::DrawStats stats = renderer.stats();
        std::fprintf(stderr,
                     "headless: %llu frames in %.3f s (%.0f frames/s); last frame %u texture runs (before any "
                     "atlas), %u quads\n",
                     static_cast<unsigned long long>(frame), seconds, seconds > 0 ? frame / seconds : 0.0,
                     stats.drawCalls, stats.quads);
    }
    if (dump != stdout) std::fclose(dump);
    return shotFailed || recordFailed ? 1 : 0;
}

}  // namespace runner
