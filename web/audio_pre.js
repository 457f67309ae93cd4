// Two helpers SDL's audio code expects from the page's runtime, which this runtime version does not
// carry. SDL asks for its Web Audio context to be resumed on the first gesture: the context is kept
// here and the game's own first-gesture handler (engine/platform/web/web_audio.cpp) resumes it. And
// SDL's audio call-back reaches the mixer through dynCall: a call through the function table.
function autoResumeAudioContext(context) {
  (Module.whAudioContexts = Module.whAudioContexts || []).push(context);
}

function dynCall(signature, pointer, args) {
  return wasmTable.get(pointer).apply(null, args || []);
}
