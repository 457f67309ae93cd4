// The display without a window or GL: a frame size and the design mapping, nothing drawn. The
// default view of tests, bots and replays; the desktop's headless runs also give it the window's
// layout rule (FrameShape) so they lay out every frame as the window does.
#pragma once

#include "engine/scene/glview.h"

namespace engine {

// The shapes the desktop lays the game out in: at most 2:3 wide, so a landscape screen does not
// crop a portrait game to a strip, and at least as wide as the 640:1136 design, so a tall narrow
// one does not crop the sides off it. A frame of any other shape shows the nearest allowed picture
// centred, with bars.
struct FrameShape {
    static constexpr float kNarrowest = 640.0f / 1136.0f;
    static constexpr float kWidest = 2.0f / 3.0f;
    // The size the game is laid out at for a frame of this size: the frame itself when its shape
    // is allowed, else the largest allowed shape inside it.
    static Size layoutFor(const Size& frame);
};

class HeadlessGLView : public GLView {
public:
    HeadlessGLView() = default;
    static HeadlessGLView* create(const std::string& title, const Rect& frame);

    // With the desktop's rule, setFrameSize lays out FrameShape::layoutFor(size) and presents it
    // in the whole frame; without it (the default) the frame is laid out as it is.
    void useDesktopShape(bool enabled) { desktopShape_ = enabled; }
    void setFrameSize(float width, float height) override;

    // Never closes by itself; end() makes windowShouldClose() true, as a closed window would.
    bool windowShouldClose() override { return ended_; }
    void end() override { ended_ = true; }
    void swapBuffers() override { ++swaps_; }
    unsigned getSwapCount() const { return swaps_; }

private:
    bool desktopShape_ = false;
    bool ended_ = false;
    unsigned swaps_ = 0;
};

}  // namespace engine
