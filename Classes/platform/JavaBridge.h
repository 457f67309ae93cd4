// The way the core reaches static methods of the phone's Java side: look a method up by class, name
// and JNI signature, call it, get back nothing, an int or a string. Backends: the JNI bridge (phone
// and JVM tests) and a recording bridge (desktop, headless) that knows no Java methods.
#pragma once

#include <memory>
#include <string>
#include <vector>

class JavaBridge {
public:
    struct Arg {
        enum class Kind { Int, Bool, String } kind;
        long long number = 0;
        std::string text;

        static Arg integer(long long v) { return {Kind::Int, v, {}}; }
        static Arg boolean(bool v) { return {Kind::Bool, v ? 1 : 0, {}}; }
        static Arg string(std::string v) { return {Kind::String, 0, std::move(v)}; }
    };

    virtual ~JavaBridge() = default;

    // Each returns false, and leaves *result alone, when the method cannot be found.
    virtual bool callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                                const std::vector<Arg>& args) = 0;
    // Also for a method returning boolean (a signature ending in ")Z"): 1 for true, 0 for false.
    virtual bool callStaticInt(const std::string& cls, const std::string& method, const std::string& sig,
                               const std::vector<Arg>& args, int* result) = 0;
    // The string comes back as UTF-8 bytes; a null Java string gives "".
    virtual bool callStaticString(const std::string& cls, const std::string& method, const std::string& sig,
                                  const std::vector<Arg>& args, std::string* result) = 0;

    // The installed bridge; a RecordingJavaBridge until a backend installs another.
    static JavaBridge* getInstance();
    static void setInstance(std::unique_ptr<JavaBridge> bridge);
};

// Knows no Java method: every call is reported as a "bridge" trace event and then fails the lookup,
// exactly as the core sees a Java side that lacks the method.
class RecordingJavaBridge : public JavaBridge {
public:
    bool callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                        const std::vector<Arg>& args) override;
    bool callStaticInt(const std::string& cls, const std::string& method, const std::string& sig,
                       const std::vector<Arg>& args, int* result) override;
    bool callStaticString(const std::string& cls, const std::string& method, const std::string& sig,
                          const std::vector<Arg>& args, std::string* result) override;
};
