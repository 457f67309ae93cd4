// The JavaBridge over JNI: the phone's Java side, or a desktop JVM in the tests. The JavaVM is
// cached when the library is loaded; each thread gets its own JNIEnv (threads the VM does not know
// are attached on first use and detached when they end); classes are found through the class loader
// of the app's classes, cached at load, so a thread attached later finds them too.
#pragma once

#include <jni.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/JavaBridge.h"

class JniJavaBridge : public JavaBridge {
public:
    // Called from JNI_OnLoad: caches the VM and the app's class loader, installs the bridge.
    static void onLoad(JavaVM* vm);
    static JavaVM* javaVM();
    // The calling thread's environment; null when the VM cannot attach it.
    static JNIEnv* getEnv();

    bool callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                        const std::vector<Arg>& args) override;
    bool callStaticInt(const std::string& cls, const std::string& method, const std::string& sig,
                       const std::vector<Arg>& args, int* result) override;
    bool callStaticString(const std::string& cls, const std::string& method, const std::string& sig,
                          const std::vector<Arg>& args, std::string* result) override;

    // A Java string as UTF-8 bytes (through String.getBytes("utf-8")), up to the first zero byte;
    // "" for null. Deletes no reference it did not create.
    static std::string toUtf8(JNIEnv* env, jstring text);

private:
    struct Method {
        jclass cls = nullptr;  // global reference
        jmethodID id = nullptr;
    };
    enum class Kind { Void, Int, Object };

    // Looks the static method up once; false (logged once) when the class or the method is missing.
    bool find(JNIEnv* env, const std::string& cls, const std::string& method, const std::string& sig, Method* out);
    jclass loadClass(JNIEnv* env, const std::string& cls);
    // Invokes; false when the method threw (logged once, the exception cleared).
    bool invoke(Kind kind, const std::string& cls, const std::string& method, const std::string& sig,
                const std::vector<Arg>& args, jvalue* result);
    void logOnce(const std::string& key, const std::string& line);

    std::mutex mutex_;                       // guards the two below
    std::map<std::string, Method> methods_;  // by class + name + signature; id null when missing
    std::set<std::string> logged_;
};
