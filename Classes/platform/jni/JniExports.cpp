// The native functions the app's Java side calls, and JNI_OnLoad. These are the library's only
// exports (see the version script beside this file).
#include <jni.h>

#include <string>
#include <type_traits>
#include <utility>

#include "engine/base/log.h"
#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "platform/jni/AndroidLog.h"
#include "platform/jni/JniJavaBridge.h"
#include "sns/CSNSManager.h"
#include "store/ConfigureReader.h"

namespace {

// The feedback request belongs to the leaderboard client; a build whose client cannot send it yet
// logs the text's arrival and drops it.
template <class Manager>
auto sendFeedback(Manager* manager, const std::string& text, int)
    -> decltype(manager->ActionFeedback(text, ""), void()) {
    manager->ActionFeedback(text, "");
}
template <class Manager>
void sendFeedback(Manager*, const std::string& text, long) {
    engine::log("SNS: this build cannot send feedback yet; %zu byte(s) of feedback dropped", text.size());
}

}  // namespace

extern "C" {

JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    JniJavaBridge::onLoad(vm);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_com_zunogame_nativeactivity_AppActivity_pushHandle(JNIEnv*, jobject) {
    platform::debugLogMain("pushHandle");
    // Any Java thread may call this: the save is scheduled from the frame loop, where the settings
    // store and the running scene live.
    engine::Director::getMainThreadQueue().post([] { ConfigureReader::getInstance()->pushBegin(); });
}

JNIEXPORT void JNICALL Java_com_zunogame_nativeactivity_AppActivity_canshow(JNIEnv*, jobject) {
    platform::debugLogMain("canshow");
}

JNIEXPORT void JNICALL Java_com_zunogame_nativeactivity_AppActivity_cannotshow(JNIEnv*, jobject) {
    platform::debugLogMain("cannotshow");
}

JNIEXPORT void JNICALL Java_com_zunogame_nativeactivity_AppActivity_UnityAdsLater(JNIEnv*, jobject) {
    platform::debugLogMain("UnityAdsLater");
}

JNIEXPORT void JNICALL Java_com_zunogame_nativeactivity_AppActivity_SendMyDestroy(JNIEnv*, jobject) {
    platform::debugLogMain("jnijnijnijnijnijnijnijnijnijnijnijnijnijnijnijni");
}

JNIEXPORT void JNICALL Java_com_feedback_FeedbackActivity_SNSActionFeedback(JNIEnv* env, jobject, jstring text) {
    std::string feedback;
    if (text) {
        if (const char* chars = env->GetStringUTFChars(text, nullptr)) {
            feedback = chars;
            env->ReleaseStringUTFChars(text, chars);
        }
    }
    sendFeedback(CSNSManager::GetInstance(), feedback, 0);
}

}  // extern "C"
