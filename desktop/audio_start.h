// The window's mixer, opened off the main thread: SDL's audio start (with ALSA, a wait of about
// 100 ms for its device hot-plug thread) would otherwise hold up the first frame. Until the device
// is open the silent engine takes the game's calls; at the hand-over the volumes, what was preloaded
// and the music (playing or paused) carry over to the mixer, and effects played in the meantime are
// dropped, with one line saying how many: a click heard late is worse than none. Desktop builds only.
#pragma once

#include <atomic>
#include <memory>

struct SDL_Thread;

namespace engine {
namespace desktop {
class SdlAudioEngine;
}
}  // namespace engine

namespace runner {

class AudioStart {
public:
    AudioStart();
    AudioStart(const AudioStart&) = delete;
    AudioStart& operator=(const AudioStart&) = delete;
    ~AudioStart();

    // Starts opening the device (call once, after SDL's video is up).
    void begin();
    // On the main thread, every frame: hands the game over to the mixer once the device is open.
    void poll();
    // Waits for the opening and hands over (or stays silent when no device opened).
    void finish();

private:
    void handOver();

    // An SDL thread, not a std::thread: SDL frees what it keeps per thread (its error text) only for
    // threads it started.
    SDL_Thread* opener_ = nullptr;
    std::atomic<bool> opened_{false};  // the opener has finished; mixer_ is set when a device opened
    std::unique_ptr<engine::desktop::SdlAudioEngine> mixer_;
};

}  // namespace runner
