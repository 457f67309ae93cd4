// The Android log, or its stand-in on other systems.
#include "platform/jni/AndroidLog.h"

#include <string>

#include "engine/base/log.h"
#ifdef __ANDROID__
#include <android/log.h>
#else
#include "engine/base/trace.h"
#endif

namespace platform {

void debugLogMain(const char* text) {
    // Escaped as every engine log line is: one entry, one line.
    std::string line = engine::escapeLogLine(text ? text : "");
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_DEBUG, "main", "%s", line.c_str());
#else
    engine::log("D/main: %s", line.c_str());
    engine::trace::emit("androidlog", engine::trace::Fields().add("priority", 3).add("tag", "main").add("text", line));
#endif
}

}  // namespace platform
