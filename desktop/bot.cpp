// The bot's policy: every step it looks at the bird, the walls and the objects on screen, predicts
// the bird's flight for the next 1.1 s under "tap now" and "tap in k steps", and taps when tapping
// now is the plan that stays farthest from the bees and wall pieces ahead while keeping the bird in
// the lower middle of the screen. Velocities come from the bird's last two positions, as a player
// judges them; nothing is read from the round's internals but to report the result. Each round is a
// launch as a headless run makes one (splash, loading, title) and reaches its mode through the menu
// with taps, so its touches, recorded, are a replay that --replay plays back to the same end.
#include "desktop/bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "app/LaunchHandler.h"
#include "desktop/app_boot.h"
#include "desktop/desktop_platform.h"
#include "desktop/headless_run.h"
#include "desktop/replay_session.h"
#include "desktop/round_outcome.h"
#include "desktop/state_hash.h"
#include "engine/base/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/null_renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/clipping_node.h"
#include "engine/scene/sprite.h"
#include "game/HelloWorld.h"
#include "obstacles/BlockA.h"
#include "obstacles/BlockF.h"
#include "store/ConfigureReader.h"

namespace runner {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kGravity = 2600;  // what the bird's falls show
constexpr float kJump = 850;
constexpr int kHorizon = 66;  // about one crossing of the shaft

// A deadly shape as drawn: a disc (a bee's reach) or an edge (a spike's or a vine's), which kills
// within `reach` of the bird's deadly point.
struct Hazard {
    engine::Vec2 from, to;  // world; from == to for a disc
    float reach;
    const char* kind;

    float distance(const engine::Vec2& p) const {
        engine::Vec2 d = to - from;
        float length2 = d.x * d.x + d.y * d.y;
        float t = length2 > 0 ? std::clamp(((p.x - from.x) * d.x + (p.y - from.y) * d.y) / length2, 0.0f, 1.0f) : 0;
        return p.distance(from + d * t) - reach;
    }
};

constexpr float kMargin = 10;             // the bot's own caution
const engine::Vec2 kDeadlyOffset(0, 48);  // the bird's deadly point, above its position

struct View {
    engine::Vec2 bird;
    engine::Vec2 velocity;
    float bottom = 0, top = 0;    // world y of the screen's edges
    float scroll = 0;             // how fast the screen's bottom rises, points/s
    float left = 0, right = 0;    // where the bird turns at the walls
    std::vector<Hazard> hazards;  // on screen or just above it, and seen
};

// A wall piece's shape as the light last showed it. Wall pieces keep their place (a vine only reaches
// out and back, which its shape already counts), so in the dark a player keeps in mind, while they
// are on screen, the pieces the light has passed over: turning at a wall takes the light off the
// spikes just seen above it.
struct Remembered {
    const engine::Node* piece;
    engine::Vec2 at;  // where the piece was when seen
    Hazard hazard;
};

// The remembered shapes of `piece`, now at `at`, into `into` and kept for the next step. A new piece
// where a removed one lived in memory is told apart by where it is.
void recall(const engine::Node* piece, const engine::Vec2& at, const std::vector<Remembered>& memory,
            std::vector<Hazard>& into, std::vector<Remembered>& kept) {
    for (const Remembered& m : memory) {
        if (m.piece != piece || std::fabs(m.at.y - at.y) > 1 || std::fabs(m.at.x - at.x) > 2 * BlockF::kReach) continue;
        into.push_back(m.hazard);
        kept.push_back(m);
    }
}

// lit: in the dark mode, the part of the world the light shows (world coordinates), with the wall
// pieces seen before (memory) and those to keep in mind for the next step (kept); null elsewhere.
void collect(engine::Node* container, float bottom, float top, const engine::Rect* lit,
             const std::vector<Remembered>& memory, std::vector<Remembered>& kept, std::vector<Hazard>& into) {
    if (!container) return;
    for (engine::Node* child : container->getChildren()) {
        engine::Vec2 at = child->getPosition() + container->getPosition();
        if (at.y < bottom - 100 || at.y > top + 100) continue;  // what the screen shows, and a little above
        bool seen = !lit || lit->containsPoint(at);
        if (dynamic_cast<BlockA*>(child)) {
            if (seen) into.push_back({at, at, BlockA::kDeadlyReach + kMargin, "bee"});
        } else if (auto* piece = dynamic_cast<BlockF*>(child)) {
            if (!seen) {
                recall(piece, at, memory, into, kept);
                continue;
            }
            size_t first = into.size();
            BlockF::Segment edges[4];
            int count = piece->deadlyOutline(edges);
            // A vine reaches out when the bird comes near: its edges count where they would reach too.
            float out_x = piece->getScaleX() < 0 ? BlockF::kReach : -BlockF::kReach;
            for (int i = 0; i < count; ++i) {
                into.push_back({edges[i].from, edges[i].to, 40 + kMargin, piece->isVine ? "vine" : "spike"});
                if (piece->isVine) {
                    engine::Vec2 shift(out_x, 0);
                    into.push_back({edges[i].from + shift, edges[i].to + shift, 40 + kMargin, "vine"});
                }
            }
            if (lit)
                for (size_t i = first; i < into.size(); ++i) kept.push_back({piece, at, into[i]});
        }
    }
}

// The steady climb the bot wants when nothing is in the way: keep rising, and stay in the lower
// half of the screen so what comes is in view.
bool wanted(const View& view, const engine::Vec2& p, const engine::Vec2& v) {
    float soon = p.y + v.y * 0.25f - 0.5f * kGravity * 0.0625f;
    return soon - view.bottom < (view.top - view.bottom) * 0.45f || v.y < -150;
}

// Steps until the predicted flight meets a hazard (kHorizon when it meets none): a tap now when
// tapNow, else no tap for `hold` steps; after that the steady climb. The screen is taken to scroll
// as it does now.
int stepsToHit(const View& view, bool tapNow, int hold, bool bottomKills) {
    engine::Vec2 p = view.bird, v = view.velocity;
    float bottom = view.bottom;
    for (int t = 0; t < kHorizon; ++t) {
        bool tap = t == 0 ? tapNow : (t >= hold && wanted(view, p, v));
        if (tap) v.y = kJump;
        v.y -= kGravity * kStep;
        p += v * kStep;
        bottom += view.scroll * kStep;
        if (p.x <= view.left || p.x >= view.right) v.x = -v.x;
        for (const Hazard& h : view.hazards)
            if (h.distance(p + kDeadlyOffset) < 0) return t;
        if (bottomKills && p.y < bottom + 60) return t;
    }
    return kHorizon;
}

// Taps when a tap now keeps the bird clear longest of all the ways of waiting; on a tie, when the
// steady climb wants one.
bool shouldTap(const View& view, int mode) {
    bool bottomKills = mode != 1;  // the classic mode's chaser waits two screens down instead
    int now = stepsToHit(view, true, 0, bottomKills);
    int waiting = 0;
    for (int hold : {1, 4, 8, 12, 16, 20, 26, 32, 40}) {
        waiting = std::max(waiting, stepsToHit(view, false, hold, bottomKills));
        if (waiting == kHorizon) break;
    }
    return now > waiting || (now == waiting && wanted(view, view.bird, view.velocity));
}

// One finger, as a player taps.
void tap(const engine::Vec2& at) {
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    events->queueTouchBegan(0, at);
    events->queueTouchEnded(0, at);
}

void tapCentre() {
    engine::Director* director = engine::Director::getInstance();
    tap(director->getVisibleOrigin() +
        engine::Vec2(director->getVisibleSize().width / 2, director->getVisibleSize().height / 2));
}

// The frame the bot's rounds are played in: the runner's default.
constexpr int kFrameWidth = 600, kFrameHeight = 900;
// From the launch to the round's first jump: the splash, the loading, the menu and a ready page.
constexpr int kMaxStartSteps = 1800;
// Through the menu a tap every half second: its pages take a moment to answer.
constexpr int kTapEvery = 30;

// A player does not open every round at the same moment: the round's opening tap (the title's in
// classic, the first jump in the other modes) waits a part, drawn from the seed, of one run of the
// bird across the shaft and back (about 2.5 s). With one moment for all seeds, every round began
// with the bird at one place, and the seeds that share their first wall pieces played one round.
int openingHold(uint64_t seed) {
    uint64_t z = seed + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<int>((z ^ (z >> 31)) % 150);
}

}  // namespace

struct BotSession::State {
    engine::render::NullRenderer renderer;
    std::unique_ptr<DesktopPlatform> platform;
    std::unique_ptr<LaunchHandler> launch;
    ReplayRecorder recorder;
    bool recording = false;
    uint64_t stepsRun = 0;  // every step since the launch, as a replay counts them
    engine::Vec2 previous;
    View seen, last;
    std::vector<Remembered> memory, kept;  // in the dark: the wall pieces seen, this step and the next
};

BotSession::BotSession(const std::string& resourcesDir, const std::string& dataDir, uint64_t seed, int mode,
                       bool record)
    : state_(new State()), mode_(mode), hold_(openingHold(seed)) {
    for (View* view : {&state_->seen, &state_->last}) view->hazards.reserve(1024);
    state_->memory.reserve(1024);
    state_->kept.reserve(1024);
    // What main and the headless runner do for a run, in their order.
    engine::Director::reset();
    bootEngine(resourcesDir, dataDir, seed);
    // The settings as a new process reads them from this directory's store.
    ConfigureReader::getInstance()->reload();
    openHeadlessDisplay(kFrameWidth, kFrameHeight);
    engine::Director::getInstance()->setRenderer(&state_->renderer);
    state_->platform.reset(new DesktopPlatform(Options()));
    if (record) {
        state_->recorder.start(seed, kFrameWidth, kFrameHeight);
        state_->recording = true;
    }
    state_->launch.reset(new LaunchHandler());
    state_->launch->onLaunched();
}

BotSession::~BotSession() {
    engine::Director::getInstance()->setRenderer(nullptr);
    state_->launch.reset();
    state_->platform.reset();
    engine::Director::reset();
    delete state_;
}

// Through the menu, as a player goes: classic starts with a tap on the title; advance and exploration
// need their menu button (once it has slid in), then the ready page's play button, then the first jump.
bool BotSession::start() {
    engine::Director* director = engine::Director::getInstance();
    int wait = 0;
    bool held = false;
    for (int i = 0; i < kMaxStartSteps && !(game_ && game_->isStarted); ++i) {
        if (!game_) game_ = runningGame(director);
        if (game_ && game_->isReady) {
            bool onTitle = !game_->waitFirstTap && !game_->overlay->getChildByName("mode4");
            bool opening = mode_ == 1 ? onTitle : game_->waitFirstTap;
            if (opening && !held) {
                held = true;
                wait += hold_;
            }
            if (wait > 0) {
                --wait;
            } else {
                engine::Node* button = game_->leftPanel->getChildByTag(mode_ == 3 ? 1 : 2);
                if (mode_ != 1 && onTitle && button) {
                    engine::Vec2 at = button->getParent()->convertToWorldSpace(button->getPosition());
                    if (!game_->isOnSlidingMenuButton(at)) tap(at);
                } else {
                    tapCentre();
                }
                wait = kTapEvery - 1;
            }
        }
        advance(false);
    }
    if (!game_ || !game_->isStarted) return false;
    state_->previous = game_->getBirdPos();
    state_->last.bottom = director->getVisibleOrigin().y - game_->getPositionY();
    return true;
}

bool BotSession::decide() {
    engine::Director* director = engine::Director::getInstance();
    View& seen = state_->seen;
    seen.hazards.clear();  // keeps its capacity: a step of play allocates nothing of its own
    seen.bird = game_->getBirdPos();
    seen.velocity = (seen.bird - state_->previous) / kStep;
    state_->previous = seen.bird;
    engine::Vec2 origin = director->getVisibleOrigin();
    engine::Size size = director->getVisibleSize();
    seen.bottom = origin.y - game_->getPositionY();
    seen.scroll = (seen.bottom - state_->last.bottom) / kStep;
    seen.top = seen.bottom + size.height;
    seen.left = origin.x + 50;
    seen.right = origin.x + size.width - 50;
    // In the dark the player sees what the cone of light in front of the bird shows (its box, a
    // little generous), and remembers the wall pieces it has shown that are still on screen.
    engine::Rect lit;
    bool dark = game_->shadeClip && game_->shadeClip->getStencil();
    if (dark) {
        lit = game_->shadeClip->getStencil()->getBoundingBox();
        lit.origin.y -= game_->getPositionY();
    }
    const engine::Rect* shown = dark ? &lit : nullptr;
    state_->kept.clear();
    for (engine::Node* lane : {game_->leftWallLayer, game_->rightWallLayer, game_->middleLayer})
        collect(lane, seen.bottom, seen.top, shown, state_->memory, state_->kept, seen.hazards);
    std::swap(state_->memory, state_->kept);
    bool tap = shouldTap(seen, mode_);
    std::swap(state_->last, state_->seen);
    return tap;
}

void BotSession::advance(bool tap) {
    if (tap) tapCentre();
    engine::Director::getInstance()->mainLoop(kStep, false);
    ++state_->stepsRun;
}

int BotSession::objects() const {
    return static_cast<int>(game_->leftWallLayer->getChildrenCount() + game_->rightWallLayer->getChildrenCount() +
                            game_->middleLayer->getChildrenCount());
}

std::string BotSession::cause() const {
    if (!game_) return "not started";
    return game_->isOver ? deathCauseName(game_->deathCause) : "time";
}

uint64_t BotSession::stateHash() const { return runner::stateHash(engine::Director::getInstance()); }

bool BotSession::saveReplay(const std::string& path, std::string* error) {
    if (!state_->recording) {
        *error = "the round was not recorded";
        return false;
    }
    state_->recording = false;
    return state_->recorder.finish(state_->stepsRun, path, error);
}

namespace {

BotRound playRound(uint64_t seed, int mode, const BotOptions& options, const std::string& resourcesDir,
                   const std::string& dataDir) {
    BotRound result;
    result.seed = seed;
    result.mode = mode;
    bool record = !options.recordDir.empty();
    // Each round on a data directory of its own, as fresh as the one a replay is played on.
    std::string roundDir = dataDir + "/round-" + std::to_string(seed) + "-" + modeName(mode);
    std::error_code ignored;
    std::filesystem::remove_all(roundDir, ignored);
    {
        BotSession session(resourcesDir, roundDir, seed, mode, record);
        if (session.start()) {
            HelloWorld* game = session.game();
            while (!game->isOver && result.steps < options.maxSteps) {
                session.step();
                ++result.steps;
                result.mostObjects = std::max(result.mostObjects, session.objects());
            }
            result.height = game->climbHeight;
            result.metres = game->score;
        }
        result.cause = session.cause();
        result.stateHash = session.stateHash();
        if (record) {
            std::string path = options.recordDir + "/" + std::to_string(seed) + "-" + modeName(mode) + ".replay";
            std::string error;
            if (session.saveReplay(path, &error)) {
                result.replay = path;
            } else {
                std::fprintf(stderr, "wallhoppers: cannot save the bot's replay %s: %s\n", path.c_str(), error.c_str());
            }
        }
    }
    std::filesystem::remove_all(roundDir, ignored);
    return result;
}

}  // namespace

std::vector<BotRound> playBotRounds(const BotOptions& options, const std::string& resourcesDir,
                                    const std::string& dataDir) {
    std::vector<BotRound> rounds;
    for (int i = 0; i < options.seeds; ++i) {
        for (int mode : options.modes) {
            rounds.push_back(
                playRound(options.firstSeed + static_cast<uint64_t>(i), mode, options, resourcesDir, dataDir));
        }
    }
    return rounds;
}

std::string botCsvHeader() { return "seed,mode,metres,height,steps,cause,most_objects,state_hash"; }

std::string botCsvLine(const BotRound& r) {
    char line[200];
    std::snprintf(line, sizeof line, "%llu,%s,%d,%d,%llu,%s,%d,%016llx", static_cast<unsigned long long>(r.seed),
                  modeName(r.mode), r.metres, r.height, static_cast<unsigned long long>(r.steps), r.cause.c_str(),
                  r.mostObjects, static_cast<unsigned long long>(r.stateHash));
    return line;
}

std::string botSummary(const std::vector<BotRound>& rounds) {
    std::string out;
    for (int mode = 1; mode <= 3; ++mode) {
        std::vector<int> metres;
        std::map<std::string, int> causes;
        for (const BotRound& r : rounds) {
            if (r.mode != mode) continue;
            metres.push_back(r.metres);
            ++causes[r.cause];
        }
        if (metres.empty()) continue;
        std::sort(metres.begin(), metres.end());
        char line[200];
        std::snprintf(line, sizeof line, "bot: %s: %zu rounds, median %d m, best %d m; ended by", modeName(mode),
                      metres.size(), metres[metres.size() / 2], metres.back());
        out += line;
        for (auto& [cause, n] : causes) out += " " + cause + " " + std::to_string(n);
        out += "\n";
    }
    return out;
}

}  // namespace runner
