// A small reader of XML property lists (dict, array, key, string, integer, real, true, false, date,
// data) into a value tree; enough for sprite atlases.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine {
namespace plist {

struct Value {
    enum class Type { None, String, Integer, Real, Bool, Dict, Array };
    Type type = Type::None;
    std::string text;   // String (also date and data, kept as text)
    double number = 0;  // Integer, Real, Bool (0 or 1)
    std::map<std::string, Value> dict;
    std::vector<Value> array;

    bool isDict() const { return type == Type::Dict; }
    // Null when this is not a dict or the key is absent.
    const Value* find(const std::string& key) const;
    // A string as is, a number formatted; "" otherwise.
    std::string asString() const;
    // A number, or a string holding one; `fallback` otherwise.
    double asNumber(double fallback = 0) const;
    // true/false, a non-zero number or the string "true".
    bool asBool() const;
};

// Parses the whole document; false with a reason in `error` on malformed XML. The root is the
// element inside <plist> (or the first value element when there is no <plist> wrapper).
bool parse(const std::string& xml, Value& root, std::string& error);

// "{{x,y},{w,h}}", "{x,y}" and similar: every number in order. Empty when none.
std::vector<float> numbersIn(const std::string& text);

}  // namespace plist
}  // namespace engine
