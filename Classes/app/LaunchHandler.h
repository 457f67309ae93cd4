// The native entry of the app: called when it has finished launching, enters the background and
// comes back. Everything it starts lives in the engine or in singletons, but for the analytics
// delegate, which it keeps for as long as it lives.
#pragma once

class AnalyticsDelegate;

class LaunchHandler {
public:
    LaunchHandler() = default;
    ~LaunchHandler();
    LaunchHandler(const LaunchHandler&) = delete;
    LaunchHandler& operator=(const LaunchHandler&) = delete;

    // Surface attributes the display is created with (8-bit RGBA, 24-bit depth, 8-bit stencil).
    static void requestSurfaceAttributes();
    bool onLaunched();
    void onEnterBackground();
    void onEnterForeground();

private:
    AnalyticsDelegate* analyticsDelegate_ = nullptr;  // retained while the app runs
};
