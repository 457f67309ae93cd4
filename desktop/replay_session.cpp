// Touches into and out of replays, and the stored settings a replay carries.
#include "desktop/replay_session.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "desktop/round_outcome.h"
#include "desktop/state_hash.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/store/user_default.h"
#include "game/HelloWorld.h"
#include "store/ConfigureReader.h"

namespace runner {
namespace {

// Every key the game persists: what it reads at start-up decides skins, prompts and best distances.
const char* const kStoredKeys[] = {"skinIndex", "showRate",  "bestCoin1", "bestCoin2",
                                   "bestCoin3", "totalCoin", "voice"};

// These letters are what queueNextStep switches on. CANCELLED leaves the switch and gives 'c', as
// would a value outside the four, and the player's default case queues such a touch as cancelled.
char phaseLetter(engine::Event::TouchPhase phase) {
    switch (phase) {
        case engine::Event::TouchPhase::BEGAN:
            return 'b';
        case engine::Event::TouchPhase::MOVED:
            return 'm';
        case engine::Event::TouchPhase::ENDED:
            return 'e';
        case engine::Event::TouchPhase::CANCELLED:
            break;
    }
    return 'c';
}

}  // namespace

// Both checks come before the first write to the options, so a refused replay leaves them as they
// were.
bool applyReplayOptions(const Replay& replay, Options* options, std::string* error) {
    if (options->seed && *options->seed != replay.seed) {
        *error = "--seed differs from the replay's seed " + std::to_string(replay.seed);
        return false;
    }
    if (options->windowGiven && (options->windowWidth != replay.width || options->windowHeight != replay.height)) {
        *error = "--window differs from the replay's frame size " + std::to_string(replay.width) + "x" +
                 std::to_string(replay.height);
        return false;
    }
    options->seed = replay.seed;
    options->windowWidth = replay.width;
    options->windowHeight = replay.height;
    // With --frames 100, a replay of 600 steps stops after 100; without it the run lasts all 600.
    if (!options->frames) options->frames = replay.steps;
    return true;
}

// The steady clock's count and the calendar seconds are mixed by XOR, so the seed does not hang on
// one clock alone: a steady clock may start again from a low count after a reboot.
uint64_t freshSeed() {
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           static_cast<uint64_t>(std::time(nullptr));
}

std::vector<std::pair<std::string, std::string>> snapshotStore() {
    std::vector<std::pair<std::string, std::string>> entries;
    auto* store = engine::UserDefault::getInstance();
    for (const char* key : kStoredKeys) {
        // The store knows each setting under the name peluSaveData makes from the key. The entries
        // carry that name, so applyReplayStore can hand them back as they are.
        std::string stored =
            ConfigureReader::peluSaveData(reinterpret_cast<const unsigned char*>(key), std::strlen(key));
        // Serves as the default for a missing key, which tells it apart from a key stored as an
        // empty string: the first is left out, the second is kept.
        const std::string absent = std::string("\x01", 1);
        std::string value = store->getStringForKey(stored.c_str(), absent);
        if (value != absent) entries.emplace_back(stored, value);
    }
    return entries;
}

void applyReplayStore(const Replay& replay) {
    if (!replay.store.empty()) engine::UserDefault::getInstance()->setStringsForKeys(replay.store);
}

void ReplayRecorder::start(uint64_t seed, int width, int height) {
    replay_ = Replay();
    replay_.seed = seed;
    replay_.width = width;
    replay_.height = height;
    replay_.store = snapshotStore();
    replay_.touches.reserve(4096);  // recording should not allocate in most steps
    recording_ = true;
    engine::Director* director = engine::Director::getInstance();
    // The callback holds this recorder's address, so the recorder must stay where it is until
    // finish() or the destructor takes the observer away.
    director->getEventDispatcher()->setDeliveryObserver(
        [this, director](engine::Event::TouchPhase phase, int id, const engine::Vec2& at) {
            replay_.touches.push_back({director->getTotalFrames(), phaseLetter(phase), id, at.x, at.y});
        });
}

bool ReplayRecorder::finish(uint64_t steps, const std::string& path, std::string* error) {
    if (recording_) engine::Director::getInstance()->getEventDispatcher()->setDeliveryObserver(nullptr);
    recording_ = false;
    replay_.steps = steps;
    return saveReplay(path, replay_, error);
}

ReplayRecorder::~ReplayRecorder() {
    // Covers a run that leaves without finish(), such as runWindowed returning early when no
    // window opens; the dispatcher would otherwise keep a callback into a destroyed recorder.
    if (recording_) engine::Director::getInstance()->getEventDispatcher()->setDeliveryObserver(nullptr);
}

void reportStateHash(engine::Director* director) {
    std::printf("state-hash: %016" PRIx64 "\n", stateHash(director));
    HelloWorld* game = runningGame(director);
    if (game && game->isOver) std::printf("death: %s\n", deathCauseName(game->deathCause));
    std::fflush(stdout);
}

bool finishRecording(ReplayRecorder& recording, uint64_t steps, const std::string& path) {
    std::string error;
    if (recording.finish(steps, path, &error)) return true;
    std::fprintf(stderr, "wallhoppers: cannot save the replay %s: %s\n", path.c_str(), error.c_str());
    return false;
}

void ReplayPlayer::queueNextStep() {
    engine::Director* director = engine::Director::getInstance();
    // A step only runs, and so only takes touches, while the game is in the foreground.
    if (!director->isAnimating()) return;
    uint64_t step = director->getTotalFrames() + 1;
    engine::EventDispatcher* dispatcher = director->getEventDispatcher();
    // next_ is kept between calls, so each touch is passed once, and the touches must lie in step
    // order. With 41 total frames the step is 42: a touch of step 40 is skipped, those of 42 are
    // queued in their order, and one of 43 ends the loop and waits.
    for (; next_ < replay_.touches.size() && replay_.touches[next_].step <= step; ++next_) {
        const ReplayTouch& t = replay_.touches[next_];
        if (t.step < step) continue;
        engine::Vec2 at(t.x, t.y);
        switch (t.phase) {
            case 'b':
                dispatcher->queueTouchBegan(t.id, at);
                break;
            case 'm':
                dispatcher->queueTouchMoved(t.id, at);
                break;
            case 'e':
                dispatcher->queueTouchEnded(t.id, at);
                break;
            default:
                dispatcher->queueTouchCancelled(t.id, at);
                break;
        }
    }
}

}  // namespace runner
