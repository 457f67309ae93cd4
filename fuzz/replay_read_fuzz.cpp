// Fuzzes the replay reader: any bytes are read or refused with a reason, and a replay that was read
// is written back to text that reads as the same replay. Each input is also tried re-signed (its
// check line replaced by a correct one), as a hostile file would be, so mutations reach every
// record and bound behind the check. Inputs go to 128 KiB (replay_read_fuzz.flags): past every count
// bound (4,097 touches in one step take 66 KB); the 64 MiB size limit itself is the loader's, tested
// with real and sparse files, since inputs that long would leave a 30 s run a handful of executions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/replay_file.h"

namespace {

void readAndRoundTrip(const std::string& text) {
    runner::Replay replay;
    std::string error;
    if (!runner::parseReplay(text, &replay, &error)) {
        if (error.empty()) std::abort();
        return;
    }
    if (!runner::replayFits(replay, &error)) std::abort();  // what was read can be written again
    std::string again = runner::formatReplay(replay);
    runner::Replay back;
    if (!runner::parseReplay(again, &back, &error) || runner::formatReplay(back) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    readAndRoundTrip(text);
    size_t check = text.rfind("\ncheck ");
    readAndRoundTrip(runner::withCheck(check == std::string::npos ? text : text.substr(0, check + 1)));
    return 0;
}
