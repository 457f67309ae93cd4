// What every object in the shaft shares: the bird's two reference points, the removal limit below
// the view, the half-second farewell at the end of a round, and one-shot sound effects.
#pragma once

#include "engine/base/geometry.h"

namespace engine {
class Node;
}
class HelloWorld;

namespace obstacles {

// The deadly-contact point: the bird's position + (0, 48). Bees, leaves and wall pieces test it.
engine::Vec2 deadlyPoint(const HelloWorld* scene);
// The pickup point: the bird's position + (0, half its untransformed height). Flowers and pickups.
engine::Vec2 pickupPoint(const HelloWorld* scene);
// climbHeight - 2 x the visible height: an object whose own y is below this has been left behind.
float removalLimit(const HelloWorld* scene);
// When `node` is below the removal limit: stops its schedules, removes it with clean-up, returns true.
bool removeIfLeftBehind(engine::Node* node, const HelloWorld* scene);
// Removes `node` 0.5 s from now; asking again while that is pending changes nothing.
void leaveSoon(engine::Node* node);
// A one-shot effect, played only while the sound is on.
void playEffect(const char* file);

}  // namespace obstacles

namespace obstacles {

// A pickup's look: the looping halo (scale 2.1, tagged `haloTag` when not INVALID_TAG) and the item
// picture "block" above it.
void dressPickup(engine::Node* pickup, const char* item, int haloTag);
// The pickups' reach: the pickup point within 100 points of the node.
constexpr float kPickupReach = 100;
bool pickupInReach(const engine::Node* pickup, const HelloWorld* scene);
// The first steps of a pickup's frame: removed at once when the round is over, removed when left
// behind; true only when the bird reaches it this frame (the pickup is then still in its layer).
bool pickupReached(engine::Node* pickup, HelloWorld* scene);

}  // namespace obstacles
