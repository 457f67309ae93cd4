// Fuzzes the replay reader: any bytes are read or refused with a reason, and a replay that was read
// is written back to text that reads as the same replay.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    runner::Replay replay;
    std::string error;
    if (!runner::parseReplay(text, &replay, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    std::string again = runner::formatReplay(replay);
    runner::Replay back;
    if (!runner::parseReplay(again, &back, &error) || runner::formatReplay(back) != again) std::abort();
    return 0;
}
