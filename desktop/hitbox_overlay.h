// --hitboxes: draws over the game what its logic tests, recomputed at every draw from the live
// objects, so one picture shows whether what the player sees is what hits.
#pragma once

namespace runner {

// From now on every game scene that runs gets the overlay over its world.
void enableHitboxes();

}  // namespace runner
