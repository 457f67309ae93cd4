// The game in a web page: the assets are packed under /Resources, the player's data lives in an
// IndexedDB-backed /data, and the page's animation frames drive the game. The page address may say
// `?seed=N` (the same rounds every time, as --seed) and `?hold=N` (logic stops after N steps and the
// picture stays, as --frames N with --screenshot), `?events=1` (the game's observable effects
// collected on Module.whEvents, for the page's diagnostics and the browser test), `?report=1`
// (the device report goes to the page's own server, as --report-url does on the desktop) and
// `?leaderboard=URL` (the leaderboard server's base URL, as --leaderboard-url; taken only by a page served from this machine).
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/LaunchHandler.h"
#include "app/Settings.h"
#include "desktop/app_boot.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/platform/desktop/gl_renderer.h"
#include "engine/platform/desktop/sdl_audio_engine.h"
#include "engine/platform/web/web_audio.h"
#include "engine/platform/web/web_frame_loop.h"
#include "engine/platform/web/web_glview.h"
#include "engine/platform/web/web_store.h"
#include "engine/scene/director.h"
#include "platform/ToastJavaBridge.h"
#include "store/ConfigureReader.h"

namespace {

constexpr const char* kResources = "/Resources/";
constexpr const char* kData = "/data";

// (EM_JS bodies pass through the C preprocessor: plain operators only, no regular expressions.)
EM_JS(double, pageNumber, (const char* name), {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name));
    var number = value == null || value == "" ? NaN : Number(value);
    return isFinite(number) && number >= 0 && Math.floor(number) == number ? number : -1;
});

// The page address's text parameter `name` into `out` ("" when absent or too long).
EM_JS(void, pageText, (const char* name, char* out, int size), {
    var value = new URLSearchParams(location.search).get(UTF8ToString(name)) || "";
    stringToUTF8(lengthBytesUTF8(value) < size ? value : "", out, size);
});

EM_JS(void, publishEvent, (const char* kind, const char* body), {
    var list = Module.whEvents || (Module.whEvents = []);
    if (list.length >= 5000) return;
    var event = JSON.parse("{" + UTF8ToString(body) + "}");
    event.kind = UTF8ToString(kind);
    list.push(event);
});

// The page's own origin ("http://127.0.0.1:8016") into `out`.
EM_JS(void, pageOrigin, (char* out, int size), { stringToUTF8(location.origin, out, size); });

EM_JS(void, publishReady, (double ms), { Module.whReadyMs = ms; });

// The page's origin names this machine: 127.0.0.1, localhost or [::1], any scheme and port.
bool servedFromThisMachine(const std::string& origin) {
    size_t host = origin.find("://");
    if (host == std::string::npos) return false;
    std::string rest = origin.substr(host + 3);
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        size_t n = std::strlen(name);
        if (rest.compare(0, n, name) == 0 && (rest.size() == n || rest[n] == ':')) return true;
    }
    return false;
}

LaunchHandler* g_handler = nullptr;
bool g_background = false;

void start() {
    double seed = pageNumber("seed");
    std::optional<uint64_t> fixedSeed;
    if (seed >= 0) fixedSeed = static_cast<uint64_t>(seed);
    if (!runner::bootEngine(kResources, kData, fixedSeed)) return;
    if (pageNumber("events") == 1) {
        engine::trace::addListener([](const std::string& kind, const engine::trace::Fields& fields) {
            publishEvent(kind.c_str(), fields.body().c_str());
        });
    }
    engine::web::PersistentDir::persistAfterCommits();
    if (pageNumber("report") == 1) {
        char origin[256] = {};
        pageOrigin(origin, sizeof origin);
        settings::setReportBaseUrl(origin);
    }
    char leaderboard[512] = {};
    pageText("leaderboard", leaderboard, sizeof leaderboard);
    std::string url = leaderboard;
    char origin[256] = {};
    pageOrigin(origin, sizeof origin);
    if (!url.empty() && !servedFromThisMachine(origin)) {
        // A link to the hosted page must not send the player's name, id and scores to a server of
        // its choosing: only a page served from this machine (a developer's, a test's) takes one.
        engine::log(
            "WEB: ?leaderboard= is taken only by a page served from this machine (this one is %s); "
            "the built-in server stays",
            origin);
    } else if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) {
        settings::setLeaderboardUrlOverride(url);
    } else if (!url.empty()) {
        engine::log("WEB: ?leaderboard= wants an http:// or https:// URL, not '%s'; the built-in one stays",
                    url.c_str());
    }
    JavaBridge::setInstance(std::make_unique<ToastJavaBridge>());

    engine::web::WebGLView::installFactory();
    engine::desktop::SdlAudioEngine::install();

    engine::Director* director = engine::Director::getInstance();
    g_handler = new LaunchHandler();
    LaunchHandler::requestSurfaceAttributes();
    g_handler->onLaunched();
    auto* view = dynamic_cast<engine::web::WebGLView*>(director->getOpenGLView());
    if (!view) {
        engine::log("WEB: the page has no WebGL canvas; the game cannot be shown");
        return;
    }
    static std::unique_ptr<engine::desktop::GLRenderer> renderer = engine::desktop::GLRenderer::create(view->gl());
    if (!renderer) {
        engine::log("WEB: the GL renderer could not start");
        return;
    }
    director->setRenderer(renderer.get());

    view->onFirstGesture = [] { engine::web::unlockAudio(); };
    // Hiding the page is leaving the app: the game pauses and its data is saved (and written to the
    // browser's storage, which a closed tab keeps).
    view->onHidden = [] {
        if (g_background) return;
        g_background = true;
        g_handler->onEnterBackground();
        engine::web::PersistentDir::persist();
    };
    view->onShown = [] {
        if (!g_background) return;
        g_background = false;
        g_handler->onEnterForeground();
    };

    engine::web::FrameLoopOptions options;
    double hold = pageNumber("hold");
    if (hold > 0) options.holdAfterSteps = static_cast<uint64_t>(hold);
    publishReady(emscripten_get_now());
    engine::web::runFrameLoop(director, view, renderer.get(), options);
}

}  // namespace

// The best distance of the game's modes, as the store gave it at launch or a round set it since.
extern "C" EMSCRIPTEN_KEEPALIVE int wh_best_distance() {
    ConfigureReader* config = ConfigureReader::getInstance();
    int best = 0;
    for (int distance : config->bestCoin) best = distance > best ? distance : best;
    return best;
}

int main() {
    // The data folder comes back from the browser's database first; the game starts when it has.
    engine::web::PersistentDir::mount(kData, start);
    return 0;
}
