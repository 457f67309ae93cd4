// The Android log, or its stand-in on other systems.
#include "platform/jni/AndroidLog.h"

#ifdef __ANDROID__
#include <android/log.h>
#else
#include "engine/base/log.h"
#include "engine/base/trace.h"
#endif

namespace platform {

void debugLogMain(const char* text) {
#ifdef __ANDROID__
    __android_log_print(ANDROID_LOG_DEBUG, "main", "%s", text);
#else
    engine::log("D/main: %s", text);
    engine::trace::emit("androidlog", engine::trace::Fields().add("priority", 3).add("tag", "main").add("text", text));
#endif
}

}  // namespace platform
