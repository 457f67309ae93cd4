// A small toast of our own: a dark strip with the text near the bottom of the visible area, above
// everything, removed after two seconds. A newer toast replaces an older one; a text wider than
// the screen wraps.
#include "platform/ToastJavaBridge.h"

#include <algorithm>
#include <cstdio>

#include "engine/actions/composite_actions.h"
#include "engine/actions/instant_actions.h"
#include "engine/scene/director.h"
#include "engine/scene/label.h"
#include "engine/scene/layer_color.h"
#include "engine/scene/scene.h"
#include "engine/sched/main_thread_queue.h"
#include "platform/NativeUtils.h"

using namespace engine;

// The result is the recording bridge's own, so a toast does not make the Java method look present
// to the caller. A showToast without arguments falls through to phoneAction, which gives an empty
// text and so no toast.
bool ToastJavaBridge::callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                                     const std::vector<Arg>& args) {
    bool found = RecordingJavaBridge::callStaticVoid(cls, method, sig, args);
    if (cls != NativeUtils::kActivityClass) return found;
    std::string text;
    if (method == "showToast" && !args.empty())
        text = args[0].text;
    else
        text = phoneAction(method, args);
    // Callers may be on any thread; the node is made on the frame loop.
    if (!text.empty()) Director::getMainThreadQueue().post([text] { showOnScreen(text); });
    return found;
}

std::string ToastJavaBridge::phoneAction(const std::string& method, const std::vector<Arg>& args) {
    if (method == "OnRateHandle") return "On a phone this opens the store's rating page";
    if (method == "OnMoregameHander") return "On a phone this opens the page of the maker's other games";
    if (method == "OnShareHandle") {
        // The score is the second argument. If it is missing, zero or negative, the text leaves it
        // out; 250 gives "your score of 250M".
        long long score = args.size() > 1 ? args[1].number : 0;
        if (score <= 0) return "On a phone this opens a share dialog";
        // The fixed text takes 57 characters with its final M, and a positive long long has at
        // most 19 digits, so 96 bytes hold the longest result.
        char text[96];
        std::snprintf(text, sizeof text, "On a phone this opens a share dialog with your score of %lldM", score);
        return text;
    }
    return "";
}

void ToastJavaBridge::showOnScreen(const std::string& text) {
    Director* director = Director::getInstance();
    Scene* scene = director->getRunningScene();
    if (!scene) return;
    // The fixed name finds the previous toast, so a scene holds one at a time. Cleanup also ends
    // the old strip's pending removal action.
    if (Node* old = scene->getChildByName(kToastName)) old->removeFromParentAndCleanup(true);

    Label* label = Label::createWithBMFont(kFontFile, text, TextHAlignment::CENTER);
    if (!label) return;
    Size visible = director->getVisibleSize();
    Vec2 origin = director->getVisibleOrigin();
    const float pad = 24;
    // A visible width of 960 gives 864 for the text and 912 for the strip, which leaves 24 on
    // either side. The lower bound of 96 keeps the wrap width positive on a very narrow view.
    float widest = std::max(visible.width - 4 * pad, 4 * pad);
    if (label->getContentSize().width > widest) label->setMaxLineWidth(widest);
    // Read again after the wrap width is set, because wrapping changes the label's size and the
    // strip is built around it.
    Size textSize = label->getContentSize();
    LayerColor* strip = LayerColor::create(Color4B(40, 40, 40, 200), textSize.width + 2 * pad, textSize.height + pad);
    strip->setName(kToastName);
    // Centres the strip by its left edge: 300 wide in 960 visible starts 330 from the origin. The
    // origin is added because the visible area need not begin at zero.
    strip->setPosition(
        Vec2(origin.x + (visible.width - strip->getContentSize().width) / 2, origin.y + visible.height * 0.12f));
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setPosition(Vec2(strip->getContentSize().width / 2, strip->getContentSize().height / 2));
    label->setColor(Color3B(255, 255, 255));
    strip->addChild(label);
    strip->setGlobalZOrder(100000);
    label->setGlobalZOrder(100000);
    scene->addChild(strip, 100000);
    // The strip removes itself after the delay and takes its child label along, so no pointer to
    // it has to be kept.
    strip->runAction(Sequence::create(DelayTime::create(kToastSeconds), RemoveSelf::create()));
}
