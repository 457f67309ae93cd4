// The entrance animations shared by the ready pages and the game-over screen. Each call makes a new
// sequence, so every element runs its own copy.
#pragma once

namespace engine {
class Sequence;
}

namespace screen_animations {

// A 0.25 s delay, then a 170-point drop with squash-and-stretch bounces.
engine::Sequence* drop();
// +640 (direction 1) or -640 (direction -1) in x with a skew wobble.
engine::Sequence* slide(float direction);
// From scale 0: a 1/6 s delay, up to 1.2, then settling to 1.
engine::Sequence* pop();

}  // namespace screen_animations
