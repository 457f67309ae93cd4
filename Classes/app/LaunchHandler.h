// The native entry of the app: called when it has finished launching, enters the background and
// comes back. Owns nothing; everything it starts lives in the engine or in singletons.
#pragma once

class LaunchHandler {
public:
    // Surface attributes the display is created with (8-bit RGBA, 24-bit depth, 8-bit stencil).
    static void requestSurfaceAttributes();
    bool onLaunched();
    void onEnterBackground();
    void onEnterForeground();
};
