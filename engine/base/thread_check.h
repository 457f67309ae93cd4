// The frame-loop thread rule, checked in debug builds: reference-counted objects are created,
// retained and released, and the scene graph is changed, on the frame-loop thread only.
#pragma once

namespace engine {

// The calling thread becomes the frame-loop thread (the Director's creation and every reset do this).
void markFrameLoopThread();
bool isOnFrameLoopThread();

#ifdef NDEBUG
inline void checkFrameLoopThread(const char*) {}
#else
// Logs "<what> off the frame-loop thread" and aborts when called from any other thread.
void checkFrameLoopThread(const char* what);
#endif

}  // namespace engine
