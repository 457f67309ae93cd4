// The JVM tests' driver, linked into a second copy of the core library: boots the headless engine
// on the calling Java thread, steps it, collects the log, and runs the core's calls into Java by name.
#include <jni.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/res/file_utils.h"
#include "engine/scene/director.h"
#include "engine/scene/glview.h"
#include "engine/scene/scene.h"
#include "engine/store/user_default.h"
#include "platform/NativeUtils.h"
#include "platform/ZunoHelper.h"
#include "platform/jni/JniJavaBridge.h"
#include "store/ConfigureReader.h"

// Lets Java test code operate the engine through JNI exports. boot sets up logging, storage, the
// view and a first scene; step advances frames; shutdown takes things down again. Both call
// variants hand an operation name to runOp, which forwards names starting with "sns" to
// snsDriverOp. Log lines collect in gLog under gLogMutex, because operations may log from a second
// thread. boot has to come first: it supplies the scene that step runs and the sink that shutdown
// removes.
std::string snsDriverOp(const std::string& op);  // sns_driver.cpp

namespace {

std::mutex gLogMutex;
// Reading does not empty it and neither does shutdown, so lines remain available afterwards and a
// second boot appends to them.
std::vector<std::string> gLog;
int gSink = 0;

// Operations without a result return "", and so does an unknown name, which can be told apart only
// by its log line. The toast text includes a character that takes four bytes in UTF-8, a form
// JNI's modified UTF-8 does not use, so it exercises the text conversion.
std::string runOp(const std::string& op) {
    if (op == "rateHandle")
        NativeUtils::rateHandle();
    else if (op == "shareHandle")
        NativeUtils::shareHandle(0, 120);
    else if (op == "showToast")
        NativeUtils::showToast("Bravo \xF0\x9F\x98\x80 \xC3\xBC!");
    else if (op == "moreApp")
        NativeUtils::moreApp();
    else if (op == "onResultFeedback")
        NativeUtils::onResultFeedback(true);
    else if (op == "checkNet")
        return std::to_string(NativeUtils::checkNet());
    else if (op == "getImei")
        return NativeUtils::getImei();
    else if (op == "addAlias")
        NativeUtils::addAlias("1234567");
    else if (op == "addAlarm")
        NativeUtils::addAlarm("Player \xC3\xBC", 1);
    else if (op == "delAlarm")
        NativeUtils::delAlarm();
    else if (op == "getUUID")
        return NativeUtils::callStringMethod("com/zunogame/nativeactivity/ZunoHelper", "getUUID");
    else if (op == "deviceReportBody")
        return ZunoHelper::buildBody(
            NativeUtils::callStringMethod("com/zunogame/nativeactivity/ZunoHelper", "getUUID"));
    else if (op.rfind("sns", 0) == 0)
        return snsDriverOp(op);
    else
        engine::log("DRIVER: unknown op %s", op.c_str());
    return "";
}

// Hands text to Java as raw bytes, because NewStringUTF expects modified UTF-8 and would not
// accept every standard sequence. The result is a local reference that the caller returns or
// deletes.
jbyteArray bytes(JNIEnv* env, const std::string& text) {
    jbyteArray out = env->NewByteArray(static_cast<jsize>(text.size()));
    env->SetByteArrayRegion(out, 0, static_cast<jsize>(text.size()), reinterpret_cast<const jbyte*>(text.data()));
    return out;
}

// Copies the characters before releasing them. A failed conversion gives "", which runOp then
// treats as an unknown operation.
std::string opName(JNIEnv* env, jstring op) {
    const char* chars = env->GetStringUTFChars(op, nullptr);
    std::string name = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(op, chars);
    return name;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_wallhoppers_jvmtest_Engine_boot(JNIEnv* env, jclass, jstring dataDir) {
    std::string dir = opName(env, dataDir);
    // Installed first, so that lines logged during the rest of boot are collected too.
    gSink = engine::addLogSink([](const std::string& line) {
        std::lock_guard<std::mutex> lock(gLogMutex);
        gLog.push_back(line);
    });
    engine::FileUtils::getInstance()->setWritablePath(dir);
    // The name is appended without a separator, so dataDir must end in a slash: "/tmp/x/" gives
    // "/tmp/x/UserDefault.sqlite".
    engine::UserDefault::setStorePath(dir + "UserDefault.sqlite");
    engine::Director* director = engine::Director::getInstance();
    engine::GLView* view = engine::GLView::createWithRect("My Game", engine::Rect(0, 0, 600, 900));
    director->setOpenGLView(view);
    view->setFrameSize(600, 900);
    view->setDesignResolutionSize(640, 1136, engine::ResolutionPolicy::NO_BORDER);
    ConfigureReader::getInstance();
    director->runWithScene(engine::Scene::create());
}

JNIEXPORT void JNICALL Java_wallhoppers_jvmtest_Engine_step(JNIEnv*, jclass, jint frames) {
    // The time step is fixed, so 60 frames are one second of engine time however fast they run.
    // Zero or fewer frames do nothing.
    for (int i = 0; i < frames; ++i) engine::Director::getInstance()->mainLoop(1.0f / 60);
}

JNIEXPORT jobjectArray JNICALL Java_wallhoppers_jvmtest_Engine_log(JNIEnv* env, jclass) {
    std::vector<std::string> lines;
    {
        // Held only for the copy, so threads that log need not wait while Java objects are built.
        std::lock_guard<std::mutex> lock(gLogMutex);
        lines = gLog;
    }
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray out = env->NewObjectArray(static_cast<jsize>(lines.size()), stringClass, nullptr);
    for (size_t i = 0; i < lines.size(); ++i) {
        jbyteArray utf8 = bytes(env, lines[i]);
        jstring charset = env->NewStringUTF("UTF-8");
        jmethodID ctor = env->GetMethodID(stringClass, "<init>", "([BLjava/lang/String;)V");
        // Decodes through String(byte[], "UTF-8"), which takes standard UTF-8 such as four-byte
        // characters.
        jobject line = env->NewObject(stringClass, ctor, utf8, charset);
        env->SetObjectArrayElement(out, static_cast<jsize>(i), line);
        // The array keeps its own reference to the string. Without these deletions each log line
        // would leave three local references behind, and a long log could exhaust the table.
        env->DeleteLocalRef(line);
        env->DeleteLocalRef(charset);
        env->DeleteLocalRef(utf8);
    }
    env->DeleteLocalRef(stringClass);
    return out;
}

JNIEXPORT jbyteArray JNICALL Java_wallhoppers_jvmtest_Engine_call(JNIEnv* env, jclass, jstring op) {
    return bytes(env, runOp(opName(env, op)));
}

JNIEXPORT jbyteArray JNICALL Java_wallhoppers_jvmtest_Engine_callOnNativeThread(JNIEnv* env, jclass, jstring op) {
    // Converted here because env and op are valid only on the calling Java thread.
    std::string name = opName(env, op);
    std::string result;
    // The new thread starts unattached to the JVM, so calls into Java must obtain their own
    // environment. Joining at once keeps the captured locals alive and makes result complete
    // before it is read.
    std::thread([&] { result = runOp(name); }).join();
    return bytes(env, result);
}

JNIEXPORT void JNICALL Java_wallhoppers_jvmtest_Engine_shutdown(JNIEnv*, jclass) {
    engine::Director::reset();
    engine::UserDefault::reset();
    // Removed last, so lines logged while the director and store go down are still collected.
    engine::removeLogSink(gSink);
}

}  // extern "C"
