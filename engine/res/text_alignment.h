// Horizontal alignment of the lines of a text inside its box.
#pragma once

namespace engine {

enum class TextHAlignment { LEFT, CENTER, RIGHT };

}  // namespace engine
