// The game scene's round as the game itself keeps it, for what the runners print: modes by name, and
// the death by the cause the game gave its death handler.
#pragma once

namespace engine {
class Director;
}
class HelloWorld;

namespace runner {

// "classic", "advance" or "exploration" for modes 1 to 3; "unknown" for anything else.
const char* modeName(int mode);
// The game layer of the running scene; null while another scene runs (the splash, the loading).
HelloWorld* runningGame(engine::Director* director);

}  // namespace runner
