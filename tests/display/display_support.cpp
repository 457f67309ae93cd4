// Process running, screenshot reading and the scene model of the display tests.
#include "display_support.h"

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <rapidjson/document.h>

#include "engine/platform/headless/headless_glview.h"
#include "engine/res/image.h"

namespace display_test {

// Runs programs for the display tests and checks screenshots against a scene dump. loadDump()
// feeds dump lines to SceneModel::parse(), which builds a node tree, works out transforms and
// visibility, and lists the drawn nodes in order. checkPictureOnScreen() maps flat texels of a
// picture through a node's transform and a Viewport to screenshot pixels and compares the colours.
// Colours are compared by their largest channel difference, so (10,20,30) and (12,15,30) are 5
// apart. Picture rows count from the top while design y counts up, so the mapping flips y on both
// sides.
int distance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// On failure the picture keeps its earlier size and pixels; the loader's error text is dropped.
bool Picture::load(const std::string& path) {
    engine::Image image;
    std::string error;
    if (!image.load(path, error)) return false;
    width = image.getWidth();
    height = image.getHeight();
    pixels = image.pixels();
    return true;
}

// Pixels are four bytes each, row after row from the top: in a picture 10 wide, (3, 2) starts at
// byte (2 * 10 + 3) * 4 = 92. There is no bounds check, so callers must keep x and y inside the
// picture.
Rgb Picture::at(int x, int y) const {
    const unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
    return Rgb{p[0], p[1], p[2]};
}

int Picture::alphaAt(int x, int y) const { return pixels[(size_t(y) * width + x) * 4 + 3]; }

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/wh-display-XXXXXX";
    // mkdtemp() writes the final name over the X's, so it needs a writable, null-terminated copy.
    // If it fails, path_ stays empty and the destructor removes nothing.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    // FTW_DEPTH visits a directory's contents before the directory itself, which remove() needs to
    // find empty. FTW_PHYS keeps the walk from following symbolic links, so a link is removed and
    // its target is left alone.
    nftw(
        path_.c_str(), [](const char* file, const struct stat*, int, struct FTW*) { return std::remove(file); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// A name with a slash is tested as a path, as execvp() treats it; other names are looked up in
// PATH. For "/usr/bin:/bin" the first pass tries "/usr/bin" and moves start to 9, the second tries
// "/bin" and ends the loop. Empty entries are skipped.
bool commandExists(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

// Both output streams of the child share one pipe, so result.output holds them in the order they
// were written. When argv is empty, or the pipe or fork fails, the result comes back with its
// initial values.
ProcessResult runProcess(const std::vector<std::string>& argv, bool keepDisplay, int timeoutSeconds) {
    ProcessResult result;
    int out[2];
    if (argv.empty() || pipe(out) != 0) return result;
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    if (pid == 0) {
        // Its own process group, so a timeout also ends what it started (xvfb-run's server).
        setpgid(0, 0);
        dup2(out[1], STDOUT_FILENO);
        dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        if (!keepDisplay) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        // Sanitizer builds of the game: leaks inside system libraries are not ours to report.
        if (!getenv("LSAN_OPTIONS"))
            setenv("LSAN_OPTIONS", "suppressions=" WALLHOPPERS_DISPLAY_TEST_DIR "/lsan.supp", 1);
        // The leak checker stops every thread with ptrace at exit; beside the GL driver's threads
        // its tracer has crashed (seen on CI), failing a run that was fine. These children draw
        // through the driver; our code's leaks are checked by the in-process tests.
        std::string asan = getenv("ASAN_OPTIONS") ? std::string(getenv("ASAN_OPTIONS")) + ":" : "";
        // Appended last, because a later option overrides an earlier one: "a=1" becomes
        // "a=1:detect_leaks=0".
        setenv("ASAN_OPTIONS", (asan + "detect_leaks=0").c_str(), 1);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp() failed. Standard error is already the pipe, so the message ends
        // up in result.output next to exit code 127.
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        _exit(127);
    }
    // The parent must give up its own write end, or read() would never report the end of the
    // output. That end comes when every process holding the pipe has closed it, including those
    // the child started.
    close(out[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    bool timedOut = false;
    for (;;) {
        // Worked out anew on each pass, so the limit covers the whole run and steady output does
        // not extend it.
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd fd{out[0], POLLIN, 0};
        int ready = poll(&fd, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (timedOut) {
        // The negative id addresses the process group that the child made for itself with
        // setpgid().
        kill(-pid, SIGKILL);
        result.output += "\n[killed after " + std::to_string(timeoutSeconds) + " s]\n";
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // After a timeout or a death by signal exitCode keeps its initial value; only a normal exit
    // sets it.
    if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// The larger ratio wins, so the design fills the frame and its overhang is cut evenly on both
// sides. A 200 x 100 frame with a 100 x 100 design gets scale 2, a visible size of 100 x 50 and
// origin (0, 25).
Viewport Viewport::noBorder(int frameWidth, int frameHeight, float designWidth, float designHeight) {
    Viewport v;
    v.frameWidth = frameWidth;
    v.frameHeight = frameHeight;
    v.scale = std::max(frameWidth / designWidth, frameHeight / designHeight);
    v.size = engine::Size(frameWidth / v.scale, frameHeight / v.scale);
    v.origin = engine::Vec2((designWidth - v.size.width) / 2, (designHeight - v.size.height) / 2);
    return v;
}

Viewport Viewport::desktop(int pictureWidth, int pictureHeight) {
    engine::Size layout = engine::FrameShape::layoutFor(engine::Size(float(pictureWidth), float(pictureHeight)));
    Viewport v = noBorder(int(layout.width), int(layout.height));
    // As the renderer places its viewport: whole pixels, GL's y from the bottom.
    v.offsetX = int(std::lround((pictureWidth - layout.width) / 2));
    // The top offset is derived from the rounded bottom one, so an odd spare pixel falls on the
    // same side as in the renderer. With a picture 101 high and a layout of 100, fromBottom is 1
    // and offsetTop is 0.
    int fromBottom = int(std::lround((pictureHeight - layout.height) / 2));
    v.offsetTop = pictureHeight - fromBottom - int(layout.height);
    return v;
}

// With no offsets, the 200 x 100 example of noBorder() puts design y 25 at pixel row 100, the
// bottom edge, and y 75 at row 0.
engine::Vec2 Viewport::toPixel(const engine::Vec2& design) const {
    return engine::Vec2(offsetX + (design.x - origin.x) * scale,
                        offsetTop + frameHeight - (design.y - origin.y) * scale);
}

engine::Vec2 ModelNode::worldPosition() const { return world.apply(engine::Vec2(anchorX * width, anchorY * height)); }

namespace {

// A missing key or a value of another type reads as 0, also for scale and opacity, where 0 makes a
// node vanish from the checks.
float number(const rapidjson::Value& object, const char* key) {
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsNumber() ? it->value.GetFloat() : 0.0f;
}

std::string text(const rapidjson::Value& object, const char* key) {
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
}

ModelNode readNode(const rapidjson::Value& object) {
    ModelNode node;
    node.type = text(object, "type");
    node.name = text(object, "name");
    node.texture = text(object, "texture");
    node.text = text(object, "text");
    node.tag = static_cast<int>(number(object, "tag"));
    node.z = static_cast<int>(number(object, "z"));
    node.globalZ = number(object, "gz");
    node.x = number(object, "x");
    node.y = number(object, "y");
    node.scaleX = number(object, "sx");
    node.scaleY = number(object, "sy");
    node.rotation = number(object, "rot");
    node.width = number(object, "w");
    node.height = number(object, "h");
    node.opacity = static_cast<int>(number(object, "opacity"));
    auto visible = object.FindMember("visible");
    // Visible unless the dump says false outright.
    node.visible = visible == object.MemberEnd() || !visible->value.IsBool() || visible->value.GetBool();
    auto anchor = object.FindMember("anchor");
    if (anchor != object.MemberEnd() && anchor->value.IsArray() && anchor->value.Size() == 2) {
        node.anchorX = anchor->value[0].GetFloat();
        node.anchorY = anchor->value[1].GetFloat();
    }
    auto color = object.FindMember("color");
    if (color != object.MemberEnd() && color->value.IsArray() && color->value.Size() == 3) {
        node.color = Rgb{color->value[0].GetInt(), color->value[1].GetInt(), color->value[2].GetInt()};
    }
    auto children = object.FindMember("children");
    if (children != object.MemberEnd() && children->value.IsArray()) {
        for (const auto& child : children->value.GetArray()) node.children.push_back(readNode(child));
    }
    return node;
}

// Scenes and layers are placed by their origin, not their anchor.
bool ignoresAnchor(const ModelNode& node) {
    return node.type == "Scene" || node.type == "Layer" || node.type == "LayerColor" ||
           node.type.rfind("Transition", 0) == 0;
}

// Nodes that draw nothing get no place in the draw order and so never count as covering another.
bool draws(const ModelNode& node) {
    if (node.type == "Label") return !node.text.empty();
    if (node.type == "LayerColor") return true;
    return !node.texture.empty();
}

engine::AffineTransform localTransform(const ModelNode& node) {
    // translate(position) * rotate (clockwise, y up) * scale * translate(-anchor)
    float radians = node.rotation * 3.14159265358979f / 180.0f;
    float cosine = std::cos(radians), sine = std::sin(radians);
    engine::AffineTransform t;
    t.a = cosine * node.scaleX;
    t.b = -sine * node.scaleX;
    t.c = sine * node.scaleY;
    t.d = cosine * node.scaleY;
    engine::Vec2 anchor(node.anchorX * node.width, node.anchorY * node.height);
    engine::Vec2 origin(node.x, node.y);
    // Moving the origin by the anchor cancels the shift below at scale 1, yet scaling and rotation
    // still turn about the anchor. A 40 x 20 node at (100, 100) with anchor (0.5, 0.5) and scale 2
    // gets its corner at (60, 80); a layer with the same numbers gets (80, 90).
    if (ignoresAnchor(node)) origin = origin + anchor;
    engine::Vec2 shifted(t.a * anchor.x + t.c * anchor.y, t.b * anchor.x + t.d * anchor.y);
    t.tx = origin.x - shifted.x;
    t.ty = origin.y - shifted.y;
    return t;
}

// Children with negative z draw before their parent, the rest after it. The first loop stops at
// the first child with z of 0 or more, so children must already be in ascending z order.
void collect(const ModelNode& node, std::vector<const ModelNode*>& order) {
    if (!node.shown) return;
    size_t i = 0;
    for (; i < node.children.size() && node.children[i].z < 0; ++i) collect(node.children[i], order);
    if (draws(node)) order.push_back(&node);
    for (; i < node.children.size(); ++i) collect(node.children[i], order);
}

// Depth first, parent before children, and the first match wins. Hidden nodes are passed over with
// everything below them.
const ModelNode* find(const ModelNode& node, bool (*match)(const ModelNode&, const std::string&),
                      const std::string& key) {
    if (!node.shown) return nullptr;
    if (match(node, key)) return &node;
    for (const ModelNode& child : node.children) {
        if (const ModelNode* found = find(child, match, key)) return found;
    }
    return nullptr;
}

}  // namespace

// Fills in world and shown from the top down, since each child builds on its parent's values. It
// must run before collect() and find(), which both rely on shown.
void SceneModel::finish(ModelNode& node, const engine::AffineTransform& parent, bool parentShown) {
    node.world = parent.after(localTransform(node));
    node.shown = parentShown && node.visible;
    for (ModelNode& child : node.children) finish(child, node.world, node.shown);
}

bool SceneModel::parse(const std::string& jsonLine, std::string* error) {
    rapidjson::Document document;
    document.Parse(jsonLine.c_str());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("scene") ||
        !document["scene"].IsObject()) {
        *error = "not a scene dump line";
        return false;
    }
    frame_ = static_cast<uint64_t>(number(document, "frame"));
    root_ = readNode(document["scene"]);
    finish(root_, engine::AffineTransform::identity(), true);
    drawn_.clear();
    // drawn_ holds pointers into root_'s tree, so the next parse() invalidates them, along with
    // any node a find method returned.
    collect(root_, drawn_);
    // globalZ outranks the tree order; the stable sort keeps the tree order among nodes with equal
    // globalZ.
    std::stable_sort(drawn_.begin(), drawn_.end(),
                     [](const ModelNode* a, const ModelNode* b) { return a->globalZ < b->globalZ; });
    for (size_t i = 0; i < drawn_.size(); ++i) const_cast<ModelNode*>(drawn_[i])->drawRank = static_cast<int>(i);
    return true;
}

const ModelNode* SceneModel::findByTexture(const std::string& picture) const {
    return find(
        root_, [](const ModelNode& n, const std::string& key) { return n.texture == key; }, picture);
}

const ModelNode* SceneModel::findByName(const std::string& name) const {
    return find(
        root_, [](const ModelNode& n, const std::string& key) { return n.name == key; }, name);
}

const ModelNode* SceneModel::findByType(const std::string& type) const {
    return find(
        root_, [](const ModelNode& n, const std::string& key) { return n.type == key; }, type);
}

// Tests against the upright box around each later node, so a rotated or partly transparent one
// counts as covering its whole box. Erring this way costs a sample but does not cause a false
// mismatch.
bool SceneModel::coveredAfter(const ModelNode& node, const engine::Vec2& design) const {
    for (const ModelNode* other : drawn_) {
        if (other->drawRank <= node.drawRank || other->opacity == 0) continue;
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (engine::Vec2 corner : {engine::Vec2(0, 0), engine::Vec2(other->width, 0), engine::Vec2(0, other->height),
                                    engine::Vec2(other->width, other->height)}) {
            engine::Vec2 p = other->world.apply(corner);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // A little margin: filtering spreads an edge over a pixel or two.
        if (design.x >= minX - 3 && design.x <= maxX + 3 && design.y >= minY - 3 && design.y <= maxY + 3) return true;
    }
    return false;
}

bool loadDump(const std::string& path, uint64_t frame, SceneModel* model, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "no dump file " + path;
        return false;
    }
    std::string line;
    // Each line read replaces the model's content. If the step is not found, the model is left
    // holding the last line parsed, and a malformed line before the step ends the search.
    while (std::getline(in, line)) {
        if (!model->parse(line, error)) return false;
        if (model->frame() == frame) return true;
    }
    *error = "no dump of step " + std::to_string(frame) + " in " + path;
    return false;
}

namespace {

// Opaque, and every texel around within `radius` of nearly the same colour.
bool isFlat(const Picture& picture, int x, int y, int radius) {
    Rgb centre = picture.at(x, y);
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return false;
            // Compared with the centre only, so two texels on opposite sides of it may differ by
            // up to 12.
            if (picture.alphaAt(px, py) != 255 || distance(picture.at(px, py), centre) > 6) return false;
        }
    }
    return true;
}

}  // namespace

// A node that is covered or off screen yields no mismatches because nothing was compared, so
// callers need to look at sampled as well as mismatched.
PictureCheck checkPictureOnScreen(const Picture& screenshot, const Viewport& viewport, const SceneModel& model,
                                  const ModelNode& node, const Picture& picture, int radius, int tolerance) {
    PictureCheck check;
    if (picture.empty() || screenshot.empty() || node.width <= 0 || node.height <= 0) return check;
    // About 24 samples along the shorter side, but no closer than 3 texels: a 240 x 100 picture is
    // sampled every 4. Starting at radius keeps isFlat()'s window inside the picture.
    int step = std::max(3, std::min(picture.width, picture.height) / 24);
    for (int ty = radius; ty < picture.height - radius; ty += step) {
        for (int tx = radius; tx < picture.width - radius; tx += step) {
            if (!isFlat(picture, tx, ty, radius)) continue;
            // Texel centre in the node's content space (y up).
            engine::Vec2 local((tx + 0.5f) * node.width / picture.width,
                               (picture.height - ty - 0.5f) * node.height / picture.height);
            engine::Vec2 design = node.world.apply(local);
            if (model.coveredAfter(node, design)) continue;
            engine::Vec2 pixel = viewport.toPixel(design);
            int px = static_cast<int>(std::floor(pixel.x)), py = static_cast<int>(std::floor(pixel.y));
            // Leaves out the outermost pixels of the screenshot, where an edge may be blended.
            if (px < 1 || py < 1 || px >= screenshot.width - 1 || py >= screenshot.height - 1) continue;
            // Outside the game's picture, in the bars.
            if (px < viewport.offsetX + 1 || px >= viewport.offsetX + viewport.frameWidth - 1 ||
                py < viewport.offsetTop + 1 || py >= viewport.offsetTop + viewport.frameHeight - 1) {
                continue;
            }
            Rgb texel = picture.at(tx, ty);
            // The node's colour tints the texel: 200 under a tint of 128 gives 200 * 128 / 255 =
            // 100. Opacity is not part of the sum, so the comparison suits nodes drawn fully
            // opaque.
            Rgb expected{texel.r * node.color.r / 255, texel.g * node.color.g / 255, texel.b * node.color.b / 255};
            Rgb got = screenshot.at(px, py);
            ++check.sampled;
            if (distance(expected, got) > tolerance) {
                // Only the first mismatch is described; later ones are just counted.
                if (check.mismatched == 0) {
                    char buffer[256];
                    std::snprintf(buffer, sizeof buffer,
                                  "texel (%d,%d) at pixel (%d,%d): expected (%d,%d,%d), got (%d,%d,%d)", tx, ty, px, py,
                                  expected.r, expected.g, expected.b, got.r, got.g, got.b);
                    check.firstMismatch = buffer;
                }
                ++check.mismatched;
            }
        }
    }
    return check;
}

}  // namespace display_test
