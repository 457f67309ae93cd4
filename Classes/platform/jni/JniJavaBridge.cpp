// JNI calls for NativeUtils: static method lookup by class, name and signature, strings in both
// directions, local references deleted, exceptions cleared.
#include "platform/jni/JniJavaBridge.h"

#include <pthread.h>

#include <memory>

#include "engine/base/log.h"
#include "platform/ModifiedUtf8.h"

namespace {

// Finds static Java methods by class, name and signature and calls them from native code, turning
// arguments, results and exceptions into C++ values. The load step must run first: it stores the
// VM and a class loader, then installs the bridge. A call then goes through invoke, which gets the
// thread's environment, resolves the method, converts the arguments, makes the call and clears
// what it threw. Threads share the method cache and the set of logged keys under one mutex, while
// environments and local references stay with their thread. A failed step ends in false instead of
// a pending exception.
JavaVM* gVm = nullptr;
jobject gClassLoader = nullptr;  // global reference; null when no app class was found at load
// Set together with gClassLoader and used only when that is non-null. A method ID is not a
// reference, so it needs no global one.
jmethodID gLoadClass = nullptr;

// The slot's value only marks a thread attached by getEnv. Threads the VM already knew keep it
// null, and pthread runs the destructor for non-null values only, so they are not detached here.
pthread_key_t gDetachKey;
pthread_once_t gDetachOnce = PTHREAD_ONCE_INIT;

// Runs on the ending thread itself, as DetachCurrentThread acts on its caller.
void detachThread(void*) {
    if (gVm) gVm->DetachCurrentThread();
}

void makeDetachKey() { pthread_key_create(&gDetachKey, detachThread); }

// The classes the core calls; the first one found names the app's class loader.
const char* const kAppClasses[] = {"com/zunogame/nativeactivity/AppActivity", "com/zunogame/nativeactivity/ZunoHelper",
                                   "com/feedback/FeedbackActivity"};

// Takes the pending exception and returns its toString(). The clear comes before the lookups
// because JNI forbids most calls while an exception is pending. If toString() itself throws or
// returns null, the text stays "an exception".
std::string describeAndClear(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!thrown) return "";
    std::string text = "an exception";
    jclass throwable = env->FindClass("java/lang/Throwable");
    jmethodID toString = throwable ? env->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    if (toString) {
        auto description = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
        } else if (description) {
            text = JniJavaBridge::toUtf8(env, description);
            env->DeleteLocalRef(description);
        }
    } else {
        env->ExceptionClear();
    }
    if (throwable) env->DeleteLocalRef(throwable);
    env->DeleteLocalRef(thrown);
    return text;
}

}  // namespace

void JniJavaBridge::onLoad(JavaVM* vm) {
    gVm = vm;
    JNIEnv* env = getEnv();
    if (env) {
        // FindClass here runs with the loader of the class that loaded this library: the app's.
        for (const char* name : kAppClasses) {
            jclass cls = env->FindClass(name);
            if (!cls) {
                // A failed FindClass leaves an exception pending, which must go before the next
                // name is tried.
                env->ExceptionClear();
                continue;
            }
            jclass classClass = env->FindClass("java/lang/Class");
            jmethodID getLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
            jobject loader = env->CallObjectMethod(cls, getLoader);
            if (env->ExceptionCheck()) env->ExceptionClear();
            if (loader) {
                jclass loaderClass = env->FindClass("java/lang/ClassLoader");
                gLoadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
                // The local reference dies when the load call returns, so later calls and other
                // threads need a global one.
                gClassLoader = env->NewGlobalRef(loader);
                env->DeleteLocalRef(loaderClass);
                env->DeleteLocalRef(loader);
            }
            env->DeleteLocalRef(classClass);
            env->DeleteLocalRef(cls);
            break;
        }
    }
    if (!gClassLoader) engine::log("JNI: none of the app's classes is loaded; classes are looked up by name only");
    // Installed even without a class loader, since loadClass then falls back to FindClass.
    JavaBridge::setInstance(std::make_unique<JniJavaBridge>());
}

JavaVM* JniJavaBridge::javaVM() { return gVm; }

JNIEnv* JniJavaBridge::getEnv() {
    if (!gVm) return nullptr;
    JNIEnv* env = nullptr;
    jint state = gVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK) return env;
    // Only a detached thread can be helped by attaching. Another error, such as an unsupported JNI
    // version, gives null.
    if (state != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs attach{JNI_VERSION_1_6, const_cast<char*>("wallhoppers-native"), nullptr};
    if (gVm->AttachCurrentThread(reinterpret_cast<void**>(&env), &attach) != JNI_OK) {
        engine::log("JNI: cannot attach this thread to the Java VM; the call is skipped");
        return nullptr;
    }
    // Threads we attached are detached when they end, as the VM requires.
    pthread_once(&gDetachOnce, makeDetachKey);
    pthread_setspecific(gDetachKey, env);
    return env;
}

// Goes through getBytes because GetStringUTFChars would give a character outside the BMP as two
// surrogates of three bytes each, six in all.
std::string JniJavaBridge::toUtf8(JNIEnv* env, jstring text) {
    if (!text) return "";
    std::string out;
    jclass stringClass = env->FindClass("java/lang/String");
    jmethodID getBytes = env->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B");
    jstring charset = env->NewStringUTF("utf-8");
    auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(text, getBytes, charset));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (bytes) {
        jsize length = env->GetArrayLength(bytes);
        if (jbyte* data = env->GetByteArrayElements(bytes, nullptr)) {
            out.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
            // JNI_ABORT frees the buffer without copying it back, as the bytes were only read.
            env->ReleaseByteArrayElements(bytes, data, JNI_ABORT);
        }
        env->DeleteLocalRef(bytes);
    }
    env->DeleteLocalRef(charset);
    env->DeleteLocalRef(stringClass);
    size_t zero = out.find('\0');
    if (zero != std::string::npos) out.erase(zero);
    return out;
}

// The insert decides who logs: only the first caller with a key gets past it. The mutex is not
// recursive, so this must not be called with it held; find leaves its locked block first.
void JniJavaBridge::logOnce(const std::string& key, const std::string& line) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!logged_.insert(key).second) return;
    }
    engine::log("%s", line.c_str());
}

// Returns a local reference the caller must delete, or null with no exception pending.
jclass JniJavaBridge::loadClass(JNIEnv* env, const std::string& cls) {
    if (!gClassLoader) {
        jclass found = env->FindClass(cls.c_str());
        if (env->ExceptionCheck()) env->ExceptionClear();
        return found;
    }
    // loadClass wants dots where FindClass wants slashes: "com/feedback/FeedbackActivity" becomes
    // "com.feedback.FeedbackActivity".
    std::string dotted = cls;
    for (char& ch : dotted) {
        if (ch == '/') ch = '.';
    }
    jstring name = env->NewStringUTF(dotted.c_str());
    auto found = static_cast<jclass>(env->CallObjectMethod(gClassLoader, gLoadClass, name));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        found = nullptr;
    }
    env->DeleteLocalRef(name);
    return found;
}

bool JniJavaBridge::find(JNIEnv* env, const std::string& cls, const std::string& method, const std::string& sig,
                         Method* out) {
    // The signature is part of the key, so overloads get separate entries, for example
    // "a/B.run()V" and "a/B.run(I)V".
    std::string key = cls + "." + method + sig;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = methods_.find(key);
        if (it != methods_.end()) {
            *out = it->second;
            // A cached failure has a null id and answers false here without another lookup.
            return out->id != nullptr;
        }
    }
    // The lookup runs unlocked because it can load and initialize a class, which may run Java code
    // that calls back into native code.
    Method found;
    jclass local = loadClass(env, cls);
    if (local) {
        found.id = env->GetStaticMethodID(local, method.c_str(), sig.c_str());
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            found.id = nullptr;
        }
        // The global reference keeps the class loaded, and so the method ID valid, and lets other
        // threads use the entry.
        if (found.id) found.cls = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto inserted = methods_.emplace(key, found);
        // Another thread may have looked it up meanwhile: keep its entry, drop our reference.
        if (!inserted.second && found.cls) env->DeleteGlobalRef(found.cls);
        *out = inserted.first->second;
    }
    if (!out->id) {
        // The deleted local is only compared with null here, to tell a missing class from a
        // missing method.
        logOnce(key, "JNI: no static method " + method + sig + " in " + cls + (local ? "" : " (class not found)") +
                         "; the call is skipped");
    }
    return out->id != nullptr;
}

// On true with Kind::Object, result->l is a local reference the caller must delete. On false the
// result must not be used.
bool JniJavaBridge::invoke(Kind kind, const std::string& cls, const std::string& method, const std::string& sig,
                           const std::vector<Arg>& args, jvalue* result) {
    JNIEnv* env = getEnv();
    if (!env) return false;
    Method target;
    if (!find(env, cls, method, sig, &target)) return false;

    std::vector<jvalue> values(args.size());
    // Strings created for this call. A natively attached thread has no Java frame to return to
    // that would free them, so they are deleted after the call.
    std::vector<jobject> made;
    for (size_t i = 0; i < args.size(); ++i) {
        const Arg& arg = args[i];
        switch (arg.kind) {
            case Arg::Kind::Int:
                values[i].i = static_cast<jint>(arg.number);
                break;
            case Arg::Kind::Bool:
                values[i].z = arg.number ? JNI_TRUE : JNI_FALSE;
                break;
            case Arg::Kind::String: {
                // NewStringUTF expects modified UTF-8, so plain UTF-8 is converted first.
                jstring text = env->NewStringUTF(platform::toModifiedUtf8(arg.text).c_str());
                values[i].l = text;
                made.push_back(text);
                break;
            }
        }
    }
    const jvalue* argv = values.empty() ? nullptr : values.data();
    switch (kind) {
        case Kind::Void:
            env->CallStaticVoidMethodA(target.cls, target.id, argv);
            break;
        case Kind::Int:
            // A boolean method answers through the int call: 1 or 0.
            if (sig.size() >= 2 && sig.compare(sig.size() - 2, 2, ")Z") == 0) {
                result->i = env->CallStaticBooleanMethodA(target.cls, target.id, argv) ? 1 : 0;
            } else {
                result->i = env->CallStaticIntMethodA(target.cls, target.id, argv);
            }
            break;
        case Kind::Object:
            result->l = env->CallStaticObjectMethodA(target.cls, target.id, argv);
            break;
    }
    bool threw = env->ExceptionCheck();
    // Must come before any further Java call, as the exception is still pending here.
    std::string description = threw ? describeAndClear(env) : "";
    for (jobject ref : made) env->DeleteLocalRef(ref);
    if (threw) {
        // The kind is tested first because a void call leaves the result unset.
        if (kind == Kind::Object && result->l) env->DeleteLocalRef(result->l);
        // The "threw:" prefix keeps this key apart from the one find uses for a missing method.
        // Later throws of the same method are not logged, even with another message.
        logOnce("threw:" + cls + "." + method + sig,
                "JNI: " + cls + "." + method + sig + " threw " + description + "; the core goes on without it");
        return false;
    }
    return true;
}

bool JniJavaBridge::callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                                   const std::vector<Arg>& args) {
    jvalue unused;
    return invoke(Kind::Void, cls, method, sig, args, &unused);
}

bool JniJavaBridge::callStaticInt(const std::string& cls, const std::string& method, const std::string& sig,
                                  const std::vector<Arg>& args, int* result) {
    jvalue value;
    value.i = 0;
    // On failure the caller's result keeps its old value.
    if (!invoke(Kind::Int, cls, method, sig, args, &value)) return false;
    *result = value.i;
    return true;
}

bool JniJavaBridge::callStaticString(const std::string& cls, const std::string& method, const std::string& sig,
                                     const std::vector<Arg>& args, std::string* result) {
    jvalue value;
    value.l = nullptr;
    if (!invoke(Kind::Object, cls, method, sig, args, &value)) return false;
    // Same thread as the call just made, so this yields the environment that owns value.l. A null
    // Java string counts as success and gives "".
    JNIEnv* env = getEnv();
    *result = toUtf8(env, static_cast<jstring>(value.l));
    if (value.l) env->DeleteLocalRef(value.l);
    return true;
}
