// What ended a round, as the game decided it when it called its death handler.
#pragma once

enum class DeathCause {
    None,    // the round has not ended
    Chaser,  // mode 1: the chaser caught up
    Fall,    // modes 2 and 3: the bird reached the bottom of the screen
    Spike,
    Vine,
    Bee,
};

// "none", "chaser", "fall", "spike", "vine" or "bee".
inline const char* deathCauseName(DeathCause cause) {
    switch (cause) {
        case DeathCause::Chaser:
            return "chaser";
        case DeathCause::Fall:
            return "fall";
        case DeathCause::Spike:
            return "spike";
        case DeathCause::Vine:
            return "vine";
        case DeathCause::Bee:
            return "bee";
        case DeathCause::None:
            break;
    }
    return "none";
}
