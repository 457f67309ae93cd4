// The installed Java bridge and the recording stand-in used where there is no Java side.
#include "platform/JavaBridge.h"

#include "engine/base/trace.h"

namespace {

// Owns the one bridge through which static Java methods are called, starting with a recording one.
// That bridge writes each call to the trace and reports the method as not found, so callers follow
// their fallback path. setInstance() destroys the bridge it replaces, so a pointer from
// getInstance() must not be kept across it.
std::unique_ptr<JavaBridge>& installed() {
    static std::unique_ptr<JavaBridge> bridge(new RecordingJavaBridge());
    return bridge;
}

// Builds a JSON array in argument order: integer 3, boolean true and string "a" become
// [3,true,"a"]. Strings are quoted here because the result is later added raw.
std::string describeArgs(const std::vector<JavaBridge::Arg>& args) {
    std::string out = "[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ',';
        const auto& arg = args[i];
        switch (arg.kind) {
            case JavaBridge::Arg::Kind::Int:
                out += std::to_string(arg.number);
                break;
            case JavaBridge::Arg::Kind::Bool:
                out += arg.number ? "true" : "false";
                break;
            case JavaBridge::Arg::Kind::String:
                out += engine::trace::quote(arg.text);
                break;
        }
    }
    return out + "]";
}

void record(const std::string& cls, const std::string& method, const std::string& sig,
            const std::vector<JavaBridge::Arg>& args) {
    // Skips formatting the arguments when nobody is listening to the trace.
    if (!engine::trace::hasListeners()) return;
    engine::trace::emit("bridge", engine::trace::Fields()
                                      .add("class", cls)
                                      .add("method", method)
                                      .add("sig", sig)
                                      .addRaw("args", describeArgs(args)));
}

}  // namespace

JavaBridge* JavaBridge::getInstance() { return installed().get(); }

void JavaBridge::setInstance(std::unique_ptr<JavaBridge> bridge) {
    // Null installs a new recording bridge, so callers can use getInstance() without a null check.
    installed() = bridge ? std::move(bridge) : std::unique_ptr<JavaBridge>(new RecordingJavaBridge());
}

bool RecordingJavaBridge::callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                                         const std::vector<Arg>& args) {
    record(cls, method, sig, args);
    return false;
}

bool RecordingJavaBridge::callStaticInt(const std::string& cls, const std::string& method, const std::string& sig,
                                        const std::vector<Arg>& args, int*) {
    // The result pointer is left unnamed because a failed lookup must not touch the caller's
    // value.
    record(cls, method, sig, args);
    return false;
}

bool RecordingJavaBridge::callStaticString(const std::string& cls, const std::string& method, const std::string& sig,
                                           const std::vector<Arg>& args, std::string*) {
    record(cls, method, sig, args);
    return false;
}
