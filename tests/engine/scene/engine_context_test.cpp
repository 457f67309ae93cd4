// One reset puts every engine service back to its start-up state, and what a caller still owns
// survives it.
#include <gtest/gtest.h>

#include "engine/base/ref_ptr.h"
#include "engine/notify/notification_center.h"
#include "engine/res/file_utils.h"
#include "engine/res/image.h"
#include "engine/res/sprite_frame_cache.h"
#include "engine/res/texture_cache.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/scene.h"
#include "engine/sched/main_thread_queue.h"
#include "scene_test_env.h"

namespace {

using namespace engine;

// Fills the engine's services with one item each, resets them all with a single call, then checks
// that they are empty and that the test's own references are still good. The running scene and the
// texture are held through RefPtr across the reset, which is what allows them to be inspected
// afterwards. The observer and the queued job share one counter, so a single zero covers both.
class EngineContextTest : public scene_test::EngineTest {};

TEST_F(EngineContextTest, OneResetEmptiesEveryServiceAndLeavesWhatCallersOwn) {
    Scene* scene = runScene();
    RefPtr<Scene> keptScene(scene);
    Image image;
    // 2 x 2 pixels of 4 bytes each make the 16 bytes.
    std::vector<unsigned char> pixels(16, 255);
    ASSERT_TRUE(image.initWithRawData(pixels.data(), 2, 2));
    RefPtr<Texture2D> kept(TextureCache::getInstance()->addImage(&image, "memory/two.png"));
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create(kept.get(), Rect(0, 0, 2, 2)), "two");
    int calls = 0;
    ObserverConnection observer = NotificationCenter::getInstance()->connect("Ping", [&](Ref*) { ++calls; });
    FileUtils::getInstance()->addSearchPath("somewhere");
    Director::getMainThreadQueue().post([&] { ++calls; });

    EngineContext::reset();

    EXPECT_EQ(director()->getRunningScene(), nullptr);
    // The raw scene pointer is still valid here only because keptScene holds a reference.
    EXPECT_FALSE(scene->isRunning());
    EXPECT_EQ(TextureCache::getInstance()->size(), 0u);
    EXPECT_EQ(SpriteFrameCache::getInstance()->size(), 0u);
    EXPECT_TRUE(FileUtils::getInstance()->getSearchPaths().empty());
    EXPECT_EQ(director()->getOpenGLView(), nullptr);
    NotificationCenter::getInstance()->postNotification("Ping");
    // A posted job runs only when the loop turns, so one frame is needed before the counter can
    // show that the job is gone.
    director()->mainLoop(1.0f / 60);
    EXPECT_EQ(calls, 0) << "an observer or a post survived the reset";
    EXPECT_FALSE(observer.isConnected());
    EXPECT_EQ(kept->getReferenceCount(), 1u) << "the caller's reference is the only one left";
    EXPECT_EQ(keptScene->getReferenceCount(), 1u);
}

}  // namespace
