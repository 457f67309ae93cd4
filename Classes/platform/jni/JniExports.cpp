// The native functions the app's Java side calls, and JNI_OnLoad. These are the library's only
// exports (see the version script beside this file).
#include <jni.h>

#include <string>

#include "engine/scene/director.h"
#include "engine/sched/main_thread_queue.h"
#include "platform/jni/AndroidLog.h"
#include "platform/jni/JniJavaBridge.h"
#include "sns/CSNSManager.h"
#include "store/ConfigureReader.h"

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
    // Real UTF-8 (not the modified form GetStringUTFChars gives), so an emoji in the player's text
    // reaches the server as its four bytes. The feedback screen calls from Java's UI thread: the
    // request is made on the frame loop.
    engine::Director::getMainThreadQueue().post(
        [feedback = JniJavaBridge::toUtf8(env, text)] { CSNSManager::GetInstance()->ActionFeedback(feedback, ""); });
}

}  // extern "C"
