// Scene dump: {"type","name","tag","x","y","z","gz","sx","sy","rot","anchor","w","h","visible",
// "opacity","color","texture","text","actions","children"}.
#include "desktop/scene_dump.h"

#include <cmath>
#include <cstdio>

#include "desktop/object_types.h"
#include "engine/base/trace.h"
#include "engine/scene/label.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/scene/transition.h"
#include "engine/ui/button.h"

namespace runner {
namespace {

void number(std::string& out, const char* key, double value) {
    char buf[64];
    if (!std::isfinite(value)) value = 0;
    std::snprintf(buf, sizeof buf, ",\"%s\":%.6g", key, value);
    out += buf;
}

void append(std::string& out, const engine::Node* node) {
    out += "{\"type\":";
    out += engine::trace::quote(objectTypeName(node));
    out += ",\"name\":" + engine::trace::quote(node->getName());
    number(out, "tag", node->getTag());
    number(out, "x", node->getPositionX());
    number(out, "y", node->getPositionY());
    number(out, "z", node->getLocalZOrder());
    number(out, "gz", node->getGlobalZOrder());
    number(out, "sx", node->getScaleX());
    number(out, "sy", node->getScaleY());
    number(out, "rot", node->getRotation());
    char buf[96];
    std::snprintf(buf, sizeof buf, ",\"anchor\":[%.6g,%.6g]", node->getAnchorPoint().x, node->getAnchorPoint().y);
    out += buf;
    number(out, "w", node->getContentSize().width);
    number(out, "h", node->getContentSize().height);
    out += node->isVisible() ? ",\"visible\":true" : ",\"visible\":false";
    number(out, "opacity", node->getOpacity());
    engine::Color3B c = node->getColor();
    std::snprintf(buf, sizeof buf, ",\"color\":[%d,%d,%d]", c.r, c.g, c.b);
    out += buf;
    out += ",\"texture\":";
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(node)) {
        out += engine::trace::quote(sprite->getPictureName());
    } else if (auto* button = dynamic_cast<const engine::ui::Button*>(node)) {
        out += engine::trace::quote(button->getNormalPictureName());
    } else {
        out += "null";
    }
    auto* label = dynamic_cast<const engine::Label*>(node);
    out += ",\"text\":";
    out += label ? engine::trace::quote(label->getString()) : "null";
    number(out, "actions", static_cast<double>(node->getNumberOfRunningActions()));
    out += ",\"children\":[";
    bool first = true;
    // A transition draws the scene it currently shows under its own children (the colour veil).
    if (auto* transition = dynamic_cast<const engine::TransitionScene*>(node)) {
        if (const engine::Scene* shown = transition->getShownScene()) {
            append(out, shown);
            first = false;
        }
    }
    for (const engine::Node* child : node->getChildren()) {
        if (!first) out += ',';
        first = false;
        append(out, child);
    }
    out += "]}";
}

}  // namespace

std::string dumpNode(const engine::Node* node) {
    if (!node) return "null";
    std::string out;
    out.reserve(4096);
    append(out, node);
    return out;
}

}  // namespace runner
