// Observable effects (sounds, bridge calls, analytics, store writes, log lines) reported to whoever
// listens: the headless runner writes them to its events file, tests read them back.
#pragma once

#include <rapidjson/rapidjson.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace trace {

// A JSON object body under construction: Fields().add("name", "jump.mp3").add("loop", false).
class Fields {
public:
    Fields& add(const char* key, const std::string& value);
    Fields& add(const char* key, const char* value);  // null is written as JSON null
    Fields& add(const char* key, double value);
    Fields& add(const char* key, int value);
    Fields& add(const char* key, long long value);
    Fields& add(const char* key, bool value);
    // A value that is already JSON text (an array or object built by the caller).
    Fields& addRaw(const char* key, const std::string& json);
    // The comma-separated members without braces, e.g. "\"name\":\"jump.mp3\",\"loop\":false".
    const std::string& body() const { return body_; }
    // Writes the members into an object a RapidJSON writer has open.
    template <class Writer>
    void writeMembers(Writer& writer) const {
        for (const auto& member : members_) {
            writer.Key(member.first.data(), static_cast<rapidjson::SizeType>(member.first.size()));
            writer.RawValue(member.second.data(), member.second.size(), rapidjson::kObjectType);
        }
    }

private:
    void member(const char* name, std::string json);
    std::vector<std::pair<std::string, std::string>> members_;  // key, JSON value
    std::string body_;
};

// Called with the event kind ("sound", "music", "bridge", "analytics", "log", "store") and its fields.
using Listener = std::function<void(const std::string& kind, const Fields& fields)>;

// Listeners are process-wide; emit is cheap when none is installed.
int addListener(Listener listener);
void removeListener(int id);
bool hasListeners();
void emit(const std::string& kind, const Fields& fields);

// A JSON string (quotes included) written by RapidJSON, from validUtf8(text).
std::string quote(const std::string& text);
// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD, so that whatever a
// log line or a player name holds, what we write is valid JSON text.
std::string validUtf8(const std::string& text);
// A number as our JSON files write it: printf's %.<digits>g, null when not finite.
std::string number(double value, int digits);

}  // namespace trace
}  // namespace engine
