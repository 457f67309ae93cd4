// Browsers start a page's sound suspended until the player touches it; the first gesture resumes it.
#pragma once

namespace engine {
namespace web {

// Resumes the page's audio output (SDL's audio context); call from inside a gesture's handler.
void unlockAudio();

}  // namespace web
}  // namespace engine
