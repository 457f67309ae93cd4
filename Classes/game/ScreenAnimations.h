// The entrance animations and the pieces shared by the ready pages and the game-over screen. Each
// animation call makes a new sequence, so every element runs its own copy.
#pragma once

#include <string>

#include "engine/base/color.h"

namespace engine {
class Node;
class Sequence;
}  // namespace engine

namespace screen_animations {

// A 0.25 s delay, then a 170-point drop with squash-and-stretch bounces.
engine::Sequence* drop();
// +640 (direction 1) or -640 (direction -1) in x with a skew wobble.
engine::Sequence* slide(float direction);
// From scale 0: a 1/6 s delay, up to 1.2, then settling to 1.
engine::Sequence* pop();

// The coin icon and the coin total in the top right corner, both dropping in; the text is named `name`.
void addCoinTotal(engine::Node* page, int total, const std::string& name, const engine::Color3B& colour);
// The two wall edges at the bottom corners of the visible area, named "edge1" and "edge2".
void addEdges(engine::Node* page);

}  // namespace screen_animations
