// The audio unlock: SDL keeps its Web Audio context on Module.SDL2.
#include "engine/platform/web/web_audio.h"

#include <emscripten.h>

namespace engine {
namespace web {
namespace {

EM_JS(void, resumeAudioContext, (), {
    var sdl = Module.SDL2;
    var context = sdl && sdl.audioContext;
    if (context&& context.state != = "running" && context.resume) {
        context.resume().catch(function(e) { console.log("AUDIO: the page's sound could not start: " + e); });
    }
});

}  // namespace

void unlockAudio() { resumeAudioContext(); }

}  // namespace web
}  // namespace engine
