// Helpers of the display tests: running the game executable, reading its screenshots and scene
// dumps, and checking that a node's picture appears where the scene graph says it is drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/geometry.h"

namespace display_test {

struct Rgb {
    int r = 0, g = 0, b = 0;
};
// Largest per-channel difference.
int distance(const Rgb& a, const Rgb& b);

// RGBA8 pixels, row 0 at the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;

    bool load(const std::string& path);
    bool empty() const { return width <= 0 || height <= 0; }
    Rgb at(int x, int y) const;
    int alphaAt(int x, int y) const;
};

// A fresh directory under the system's temporary one, removed with its files when destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

struct ProcessResult {
    int exitCode = -1;   // -1: did not run or was killed
    std::string output;  // stdout and stderr together
};
// Runs argv[0] (a path, or a name looked up in PATH) with DISPLAY and WAYLAND_DISPLAY removed
// unless keepDisplay; kills it after timeoutSeconds.
ProcessResult runProcess(const std::vector<std::string>& argv, bool keepDisplay = false, int timeoutSeconds = 120);
bool commandExists(const std::string& name);

// The design-to-frame mapping of the game's 640 x 1136 no-border design on a frame, computed here
// on its own so the tests do not trust the engine's numbers.
struct Viewport {
    int frameWidth = 0, frameHeight = 0;  // the frame the game is laid out for
    int offsetX = 0, offsetTop = 0;       // where that frame sits in the picture (bars around it)
    float scale = 1;
    engine::Vec2 origin;  // visible origin, design points
    engine::Size size;    // visible size, design points
    static Viewport noBorder(int frameWidth, int frameHeight, float designWidth = 640, float designHeight = 1136);
    // The desktop's rule (window and headless alike): the game laid out in the nearest allowed
    // shape, centred in the picture with bars.
    static Viewport desktop(int pictureWidth, int pictureHeight);
    engine::Vec2 centre() const { return engine::Vec2(origin.x + size.width / 2, origin.y + size.height / 2); }
    // Design point to frame pixel (x right, y down from the top-left).
    engine::Vec2 toPixel(const engine::Vec2& design) const;
};

// One node of a --dump-scene line, with its world transform and drawing rank worked out.
struct ModelNode {
    std::string type, name, texture, text;
    int tag = -1, z = 0, opacity = 255;
    float x = 0, y = 0, globalZ = 0, scaleX = 1, scaleY = 1, rotation = 0, anchorX = 0, anchorY = 0;
    float width = 0, height = 0;
    bool visible = true;
    Rgb color{255, 255, 255};
    std::vector<ModelNode> children;

    engine::AffineTransform world;  // content space to design points
    bool shown = false;             // it and all its ancestors are visible
    int drawRank = -1;              // position in drawing order, for nodes that draw

    engine::Vec2 worldPosition() const;  // where its anchor point lands
};

class SceneModel {
public:
    // One line of the dump file; false with the reason.
    bool parse(const std::string& jsonLine, std::string* error);
    uint64_t frame() const { return frame_; }
    const ModelNode& root() const { return root_; }

    // The first shown node drawing this picture (null if none).
    const ModelNode* findByTexture(const std::string& picture) const;
    const ModelNode* findByName(const std::string& name) const;
    const ModelNode* findByType(const std::string& type) const;
    // Whether a node drawn after `node` has a box over the design point.
    bool coveredAfter(const ModelNode& node, const engine::Vec2& design) const;

private:
    void finish(ModelNode& node, const engine::AffineTransform& parent, bool parentShown);

    uint64_t frame_ = 0;
    ModelNode root_;
    std::vector<const ModelNode*> drawn_;  // in drawing order
};

// Reads the dump file and returns the model of the given step.
bool loadDump(const std::string& path, uint64_t frame, SceneModel* model, std::string* error);

struct PictureCheck {
    int sampled = 0;     // texels compared
    int mismatched = 0;  // of those, how many differ on screen
    std::string firstMismatch;
};
// Compares the screenshot with `picture` drawn by `node`: flat, opaque texels of the picture that
// are on screen and not under a later node must show their own colour (times the node's tint).
// Flat: the texels within `radius` around have about the same colour, so filtering cannot matter
// (thin pictures need a small radius).
PictureCheck checkPictureOnScreen(const Picture& screenshot, const Viewport& viewport, const SceneModel& model,
                                  const ModelNode& node, const Picture& picture, int radius = 3, int tolerance = 12);

}  // namespace display_test
