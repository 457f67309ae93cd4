// The audio unlock: SDL keeps its Web Audio context on Module.SDL2 (and hands it to the page's
// runtime, web/audio_pre.js).
#include "engine/platform/web/web_audio.h"

#include <emscripten.h>

namespace engine {
namespace web {
namespace {

EM_JS(void, resumeAudioContext, (), {
    var contexts = (Module.whAudioContexts || []).slice();
    if (Module.SDL2 && Module.SDL2.audioContext) contexts.push(Module.SDL2.audioContext);
    contexts.forEach(function(context) {
        if (context.state != "running" && context.resume) {
            context.resume().catch(function(e) { console.log("AUDIO: the page's sound could not start: " + e); });
        }
    });
});

}  // namespace

void unlockAudio() { resumeAudioContext(); }

}  // namespace web
}  // namespace engine
