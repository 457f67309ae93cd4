// The native functions of the Facebook plug-in's Java side. The plug-in calls them on the game's
// rendering thread (the frame loop's), so they reach the Facebook manager and the client directly.
#include <jni.h>

#include <string>

#include "engine/base/log.h"
#include "platform/jni/JniJavaBridge.h"
#include "sns/CSNSManager.h"
#include "sns/FacebookMgr.h"

extern "C" {

JNIEXPORT void JNICALL Java_org_FBPlugin_FacebookConnectPlugin_nativeCallback(JNIEnv* env, jobject, jint type,
                                                                              jstring json) {
    // Real UTF-8 (not the modified form), so a name outside the BMP arrives as its four bytes.
    std::string text = JniJavaBridge::toUtf8(env, json);
    FacebookMgr::GetInstance()->OnGetResponse(type, text.c_str());
}

JNIEXPORT void JNICALL Java_org_FBPlugin_FacebookConnectPlugin_nativeNotifyObserver(JNIEnv*, jobject, jint event,
                                                                                    jint params) {
    engine::log("JNI>>NotifyObserver cbEvent=%d,params=%d", int(event), int(params));
    FacebookMgr::GetInstance()->NotifyObserver(event, params);
}

JNIEXPORT void JNICALL Java_org_FBPlugin_FacebookConnectPlugin_nativeAutoLoginedNotifyObserver(JNIEnv*, jobject) {
    engine::log("JNI>>nativeAutoLoginedNotifyObserver");
    engine::log("JNI>>OnStateChangeHandler()FB登陆成功＝＝＝＝＝");
    CSNSManager::GetInstance()->OnAutoPluginLoagined();
    FacebookMgr::GetInstance()->NotifyObserver(0, 0);
}

}  // extern "C"
