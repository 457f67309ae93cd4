// Fuzzes the XML property-list reader: any text must parse into a tree or be refused with a reason,
// and every value of a parsed tree must be readable through the accessors the atlas loader uses.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/res/plist.h"

namespace {

void walk(const engine::plist::Value& value, int depth) {
    if (depth > 200) std::abort();  // the reader refuses deeper nesting
    value.asString();
    value.asNumber(1);
    value.asBool();
    for (float number : engine::plist::numbersIn(value.asString())) (void)number;
    if (value.isDict() && !value.dict.empty() && !value.find(value.dict.begin()->first)) std::abort();
    for (auto& [key, child] : value.dict) walk(child, depth + 1);
    for (auto& child : value.array) walk(child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string xml(reinterpret_cast<const char*>(data), size);
    engine::plist::Value root;
    std::string error;
    if (engine::plist::parse(xml, root, error)) {
        walk(root, 0);
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
