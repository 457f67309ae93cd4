// The sprite benchmark on our engine: N scene-graph sprites of one picture bouncing in an 800 x 450
// SDL window, drawn by the batched renderer (desktop GL quads where the driver has them, else GL
// ES 2.0; --es forces the latter) with vsync off.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/sprites/sprite_field.h"
#include "engine/base/ref.h"
#include "engine/platform/desktop/gl_renderer.h"
#include "engine/platform/desktop/sdl_glview.h"
#include "engine/res/texture2d.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

using namespace sprite_bench;

// Draws the bouncing field through the engine's scene graph and prints one result line, either for
// a fixed count or for the largest count that keeps to the frame budget. Both ways drive the same
// two lambdas: setCount matches the scene's sprites to the field, and frame moves the field,
// copies its positions to the sprites and runs one director loop. The view comes first in the
// set-up, because the renderer is made from its GL and sized by its drawable.
int main(int argc, char** argv) {
    bool es = argc > 1 && std::strcmp(argv[1], "--es") == 0;
    BenchArgs args;
    // Parsing begins past --es, which counts only as the first argument: in "-v --es" parse meets
    // it as an unknown word and the usage is printed.
    if (!args.parse(argc, argv, es ? 2 : 1)) {
        std::fprintf(stderr, "usage: %s [--es] [-v | --count N [--frames F]]\n", argv[0]);
        return 2;
    }
    engine::desktop::WindowOptions options;
    options.vsync = false;
    options.desktopGL = !es;
    engine::desktop::SdlGLView* view =
        engine::desktop::SdlGLView::create("sprites", engine::Rect(0, 0, kWindowWidth, kWindowHeight), options);
    if (!view) return 1;
    view->setDesignResolutionSize(kWindowWidth, kWindowHeight, engine::ResolutionPolicy::SHOW_ALL);
    engine::Director* director = engine::Director::getInstance();
    director->setOpenGLView(view);
    std::unique_ptr<engine::desktop::GLRenderer> renderer = engine::desktop::GLRenderer::create(view->gl());
    if (!renderer) return 1;
    int drawableW = 0, drawableH = 0;
    view->getDrawableSize(&drawableW, &drawableH);
    renderer->setTargetSize(drawableW, drawableH);
    director->setRenderer(renderer.get());

    engine::Texture2D* texture = engine::Texture2D::createWithRGBA(spritePixels(), kSpriteWidth, kSpriteHeight);
    texture->retain();  // past the first frame's pool drain
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    director->mainLoop(1.0f / 60);

    SpriteField field;
    std::vector<engine::Sprite*> sprites;
    // Adds and removes at the end, so sprite i keeps pairing with field entry i while the search
    // moves the count up and down.
    auto setCount = [&](size_t count) {
        field.resize(count);
        while (sprites.size() < count) {
            engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        while (sprites.size() > count) {
            sprites.back()->removeFromParent();
            sprites.pop_back();
        }
    };
    // A false return makes meanFrameMs give 1e9, which the search takes as over budget.
    auto frame = [&] {
        field.step(1.0f / 60);
        for (size_t i = 0; i < sprites.size(); ++i) sprites[i]->setPosition(field.x[i], field.y[i]);
        director->mainLoop(1.0f / 60);  // update, draw, swap
        view->pollEvents();
        return !view->windowShouldClose();
    };
    const char* api = view->gl().desktop ? "desktop-gl" : "gles2";
    if (args.fixedCount > 0) {
        setCount(args.fixedCount);
        runCounted(frame, args.fixedFrames);
        std::printf("engine-fixed %zu %d %s\n", args.fixedCount, args.fixedFrames, api);
    } else {
        auto measure = [&](size_t count) {
            setCount(count);
            return meanFrameMs(frame);
        };
        size_t best = largestCountAt60(measure, args.verbose);
        // The search may have ended on a count that was too slow, so the best one is drawn again
        // and the stats belong to the count printed.
        measure(best);
        engine::render::DrawStats stats = renderer->stats();
        std::printf("engine %zu %u %u %s\n", best, stats.drawCalls, stats.quads, api);
    }

    // The director was given a plain pointer, so it drops the renderer before reset destroys it.
    director->setRenderer(nullptr);
    renderer.reset();
    texture->release();
    return 0;
}
