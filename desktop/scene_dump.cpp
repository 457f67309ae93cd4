// Scene dump: {"type","name","tag","x","y","z","gz","sx","sy","rot","anchor","w","h","visible",
// "opacity","color","texture","text","actions","children"}.
#include "desktop/scene_dump.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "desktop/object_types.h"
#include "engine/base/trace.h"
#include "engine/scene/label.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine/scene/transition.h"
#include "engine/ui/button.h"

namespace runner {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// Names and label strings can hold any bytes, so they pass through validUtf8() before they reach
// the JSON. The length is given explicitly, so a zero byte inside the text does not cut it short.
void text(Writer& w, const std::string& value) {
    std::string valid = engine::trace::validUtf8(value);
    w.String(valid.data(), static_cast<rapidjson::SizeType>(valid.size()));
}

// Numbers keep the dump's short form (%.6g); what is not finite is written as 0.
void number(Writer& w, double value) {
    std::string digits = engine::trace::number(std::isfinite(value) ? value : 0, 6);
    // RawValue puts the digits into the output unchanged, whereas the writer's own Double() would
    // choose its own number of digits. A third comes out as 0.333333.
    w.RawValue(digits.data(), digits.size(), rapidjson::kNumberType);
}

void number(Writer& w, const char* key, double value) {
    w.Key(key);
    number(w, value);
}

// Whole numbers (tags, orders, counts) are written exactly.
void integer(Writer& w, const char* key, long long value) {
    // Six significant digits would lose part of a large tag: 1234567 would become 1.23457e+06.
    w.Key(key);
    w.Int64(value);
}

// Writes one node and then calls itself for the nodes below it, so the recursion is as deep as the
// tree. The writer needs a value after each key, which is why fields that do not apply get null
// and every node has the same set of keys.
void append(Writer& w, const engine::Node* node) {
    w.StartObject();
    w.Key("type");
    text(w, objectTypeName(node));
    w.Key("name");
    text(w, node->getName());
    integer(w, "tag", node->getTag());
    number(w, "x", node->getPositionX());
    number(w, "y", node->getPositionY());
    integer(w, "z", node->getLocalZOrder());
    number(w, "gz", node->getGlobalZOrder());
    number(w, "sx", node->getScaleX());
    number(w, "sy", node->getScaleY());
    number(w, "rot", node->getRotation());
    w.Key("anchor");
    w.StartArray();
    number(w, node->getAnchorPoint().x);
    number(w, node->getAnchorPoint().y);
    w.EndArray();
    number(w, "w", node->getContentSize().width);
    number(w, "h", node->getContentSize().height);
    w.Key("visible");
    w.Bool(node->isVisible());
    integer(w, "opacity", node->getOpacity());
    engine::Color3B c = node->getColor();
    w.Key("color");
    w.StartArray();
    w.Int(c.r);
    w.Int(c.g);
    w.Int(c.b);
    w.EndArray();
    w.Key("texture");
    // Only sprites and buttons report a picture here. The button entry is its normal picture,
    // whatever state the button is in.
    if (auto* sprite = dynamic_cast<const engine::Sprite*>(node)) {
        text(w, sprite->getPictureName());
    } else if (auto* button = dynamic_cast<const engine::ui::Button*>(node)) {
        text(w, button->getNormalPictureName());
    } else {
        w.Null();
    }
    // Null means the node is not a label, while a label with no text gives an empty string.
    w.Key("text");
    if (auto* label = dynamic_cast<const engine::Label*>(node)) {
        text(w, label->getString());
    } else {
        w.Null();
    }
    integer(w, "actions", node->getNumberOfRunningActions());
    w.Key("children");
    w.StartArray();
    // A transition draws the scene it currently shows under its own children (the colour veil).
    if (auto* transition = dynamic_cast<const engine::TransitionScene*>(node)) {
        // The shown scene is fetched separately from getChildren() and written first, since the
        // list follows drawing order from back to front. It can be null, and then only the
        // transition's own children are listed.
        if (const engine::Scene* shown = transition->getShownScene()) append(w, shown);
    }
    for (const engine::Node* child : node->getChildren()) append(w, child);
    w.EndArray();
    w.EndObject();
}

}  // namespace

std::string dumpNode(const engine::Node* node) {
    // A missing node still gives valid JSON, the bare word null.
    if (!node) return "null";
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    append(writer, node);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace runner
