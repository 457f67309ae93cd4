// SDL's audio output asks the page's runtime to resume its Web Audio context on the first gesture
// (a helper newer runtimes carry). Here the context is kept instead, and the game's own first-gesture
// handler (engine/platform/web/web_audio.cpp) resumes it.
function autoResumeAudioContext(context) {
  (Module.whAudioContexts = Module.whAudioContexts || []).push(context);
}
