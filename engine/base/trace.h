// Observable effects (sounds, bridge calls, analytics, store writes, log lines) reported to whoever
// listens: the headless runner writes them to its events file, tests read them back.
#pragma once

#include <functional>
#include <string>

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

private:
    void key(const char* name);
    std::string body_;
};

// Called with the event kind ("sound", "music", "bridge", "analytics", "log", "store") and its fields.
using Listener = std::function<void(const std::string& kind, const Fields& fields)>;

// Listeners are process-wide; emit is cheap when none is installed.
int addListener(Listener listener);
void removeListener(int id);
bool hasListeners();
void emit(const std::string& kind, const Fields& fields);

// JSON string escaping shared by every writer of our JSON lines.
std::string quote(const std::string& text);

}  // namespace trace
}  // namespace engine
