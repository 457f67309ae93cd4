// The desktop's toast: the text of showToast on screen for two seconds, recorded as a bridge call.
#include <memory>

#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "platform/NativeUtils.h"
#include "platform/ToastJavaBridge.h"
#include "support/game_harness.h"

namespace {

class ToastTest : public harness::GameHarness {};

TEST_F(ToastTest, ShowsTheTextForTwoSecondsAndANewerToastReplacesIt) {
    JavaBridge::setInstance(std::make_unique<ToastJavaBridge>());
    openGameScene();
    NativeUtils::showToast("first");
    NativeUtils::showToast("Saved \xC3\xBC");
    ASSERT_EQ(events("bridge").size(), 2u);
    EXPECT_TRUE(events("bridge")[1].has("\"method\":\"showToast\""));
    step();  // made on the frame loop

    int toasts = 0;
    engine::Node* toast = nullptr;
    for (engine::Node* child : runningScene()->getChildren()) {
        if (child->getName() == ToastJavaBridge::kToastName) {
            ++toasts;
            toast = child;
        }
    }
    ASSERT_EQ(toasts, 1);
    auto* label = dynamic_cast<engine::Label*>(toast->getChildren().at(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Saved \xC3\xBC");
    // Started at the step above, its two seconds end exactly 120 steps later.
    step(119);
    EXPECT_NE(runningScene()->getChildByName(ToastJavaBridge::kToastName), nullptr);
    step(1);
    EXPECT_EQ(runningScene()->getChildByName(ToastJavaBridge::kToastName), nullptr);
    JavaBridge::setInstance(nullptr);
}

}  // namespace
