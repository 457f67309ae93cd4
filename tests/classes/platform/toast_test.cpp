// The desktop's toast: the text of showToast on screen for two seconds, recorded as a bridge call;
// rate, share and more games saying what the phone would do; and a glyph of the toast's font for
// every character of every toast the game can show (its Chinese answers among them).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ref.h"
#include "engine/res/bmfont.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/scene.h"
#include "game/HelloWorld.h"
#include "net/NetTypes.h"
#include "platform/NativeUtils.h"
#include "platform/ToastJavaBridge.h"
#include "sns/CSNSManager.h"
#include "store/ConfigureReader.h"
#include "support/game_harness.h"

namespace {

class ToastTest : public harness::GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        JavaBridge::setInstance(std::make_unique<ToastJavaBridge>());
    }
    void TearDown() override {
        JavaBridge::setInstance(nullptr);
        GameHarness::TearDown();
    }
    // The label of the toast on screen; null when none.
    engine::Label* toastLabel() const {
        engine::Node* toast = runningScene()->getChildByName(ToastJavaBridge::kToastName);
        return toast ? dynamic_cast<engine::Label*>(toast->getChildren().at(0)) : nullptr;
    }
    std::string toastText() const {
        engine::Label* label = toastLabel();
        return label ? label->getString() : "<no toast>";
    }
    bool bridgeCalled(const std::string& method) const {
        for (const auto& event : events("bridge")) {
            if (event.has("\"method\":\"" + method + "\"")) return true;
        }
        return false;
    }
};

TEST_F(ToastTest, ShowsTheTextForTwoSecondsAndANewerToastReplacesIt) {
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
    EXPECT_EQ(label->getBMFontFilePath(), ToastJavaBridge::kFontFile);
    // Started at the step above, its two seconds end exactly 120 steps later.
    step(119);
    EXPECT_NE(runningScene()->getChildByName(ToastJavaBridge::kToastName), nullptr);
    step(1);
    EXPECT_EQ(runningScene()->getChildByName(ToastJavaBridge::kToastName), nullptr);
}

TEST_F(ToastTest, RateShareAndMoreGamesSayWhatThePhoneWouldDo) {
    struct Case {
        int tag;
        const char* method;
        const char* toast;
    };
    const Case cases[] = {
        {3, "OnRateHandle", "On a phone this opens the store's rating page"},
        {5, "OnShareHandle", "On a phone this opens a share dialog"},
        {8, "OnMoregameHander", "On a phone this opens the page of the maker's other games"},
    };
    HelloWorld* game = openReadyGameScene();
    step(60);  // the menu has slid in
    for (const Case& c : cases) {
        engine::Node* button = (c.tag < 5 ? game->leftPanel : game->rightPanel)->getChildByTag(c.tag);
        ASSERT_NE(button, nullptr) << c.tag;
        tap(button->getParent()->convertToWorldSpace(button->getPosition()));
        step(2);  // the tap, then the toast made on the frame loop
        EXPECT_TRUE(bridgeCalled(c.method)) << c.method;
        EXPECT_EQ(toastText(), c.toast) << c.method;
        // Wider than the screen, it wraps inside it.
        engine::Node* strip = runningScene()->getChildByName(ToastJavaBridge::kToastName);
        ASSERT_NE(strip, nullptr);
        engine::Vec2 left = strip->convertToWorldSpace(engine::Vec2());
        engine::Vec2 right = strip->convertToWorldSpace(engine::Vec2(strip->getContentSize().width, 0));
        engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
        float visibleRight = origin.x + engine::Director::getInstance()->getVisibleSize().width;
        EXPECT_GE(left.x, origin.x) << c.method;
        EXPECT_LE(right.x, visibleRight) << c.method;
    }

    // From the game-over screen the share carries the round's distance.
    ConfigureReader::getInstance()->failNum = 0;
    game->score = 42;
    game->showEnd();
    game->onClick(game->rightPanel->getChildByTag(5));
    step();
    EXPECT_EQ(toastText(), "On a phone this opens a share dialog with your score of 42M");
    EXPECT_EQ(ToastJavaBridge::phoneAction("OnEndLoading", {JavaBridge::Arg::boolean(true)}), "")
        << "calls that open nothing show no toast";
}

TEST_F(ToastTest, EveryToastTheGameCanShowHasAGlyphForEachOfItsCharacters) {
    HelloWorld* game = openReadyGameScene();
    step(60);
    std::vector<std::string> shown;
    auto showsAToast = [&](const std::function<void()>& act) {
        act();
        step();
        engine::Label* label = toastLabel();
        ASSERT_NE(label, nullptr);
        shown.push_back(label->getString());
        // Gone before the next one, so each is seen on its own.
        step(121);
    };
    for (int tag : {3, 5, 8})
        showsAToast([&] { game->onClick((tag < 5 ? game->leftPanel : game->rightPanel)->getChildByTag(tag)); });
    showsAToast([&] {
        game->score = 7;
        game->showEnd();
        game->onClick(game->rightPanel->getChildByTag(5));
    });
    // The picture upload's answers, accepted and refused, toast while the client is in test mode.
    CSNSManager* sns = CSNSManager::GetInstance();
    ASSERT_TRUE(sns->getIsTest());
    for (const char* body : {"{\"errcode\":0}", "{\"errcode\":3}"}) {
        showsAToast([&] {
            HttpState answer;
            answer.succeed = answer.parsed = true;
            answer.data = body;
            answer.action = {CSNSManager::kActionUploadPicture, ""};
            sns->OnNetworkCallbackDataParse(answer);
        });
    }
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[4], "头像上传成功!");
    EXPECT_EQ(shown[5], "头像上传失败>_<!!!");

    std::string path = engine::FileUtils::getInstance()->fullPathForFilename(ToastJavaBridge::kFontFile);
    engine::BMFontConfiguration* font = engine::BMFontConfiguration::create(path);
    ASSERT_NE(font, nullptr) << ToastJavaBridge::kFontFile;
    for (const std::string& text : shown) {
        size_t drawn = 0;
        for (size_t i = 0; i < text.size();) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
            uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
            for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (text[i + k] & 0x3F);
            i += size_t(extra) + 1;
            const engine::BMFontConfiguration::Glyph* glyph = font->glyph(cp);
            EXPECT_NE(glyph, nullptr) << "no glyph for U+" << std::hex << cp << " of \"" << text << "\"";
            if (glyph && cp != ' ') {
                EXPECT_GT(glyph->width * glyph->height, 0) << "U+" << std::hex << cp << " draws nothing";
                ++drawn;
            }
        }
        std::vector<engine::GlyphQuad> quads = font->layoutText(text, engine::TextHAlignment::LEFT, 0, nullptr);
        EXPECT_EQ(quads.size(), drawn) << "\"" << text << "\" is not drawn whole";
    }
    engine::AutoreleasePool::getInstance().clear();
}

}  // namespace
