// Frame animations made from numbered pictures ("death%d.png" for 1..count).
#pragma once

namespace engine {
class Animation;
}

// An autoreleased animation of the pictures `format` 1..count, `delay` seconds each.
engine::Animation* animationFromPattern(const char* format, int count, float delay, bool restoreOriginalFrame);
