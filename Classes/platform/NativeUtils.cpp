// NativeUtils over the installed JavaBridge.
#include "platform/NativeUtils.h"

#include <cctype>
#include <sstream>

#include "engine/base/log.h"
#include "platform/JavaBridge.h"

namespace {

using Arg = JavaBridge::Arg;

// Wraps calls to static Java methods as plain C++ functions and adds small text helpers. Each
// wrapper pairs a method name with its JNI signature and a matching argument list, and goes
// through whichever bridge is installed at that moment. Void calls drop the lookup result, while
// calls with a return value fall back to a default.
void callVoid(const char* method, const char* sig, const std::vector<Arg>& args = {}) {
    JavaBridge::getInstance()->callStaticVoid(NativeUtils::kActivityClass, method, sig, args);
}

}  // namespace

void NativeUtils::rateHandle() { callVoid("OnRateHandle", "()V"); }

void NativeUtils::shareHandle(int kind, int score) {
    callVoid("OnShareHandle", "(II)V", {Arg::integer(kind), Arg::integer(score)});
}

void NativeUtils::showToast(const char* text) {
    // Null is replaced first, since building a std::string from a null pointer is undefined.
    callVoid("showToast", "(Ljava/lang/String;)V", {Arg::string(text ? text : "")});
}

void NativeUtils::moreApp() { callVoid("OnMoregameHander", "()V"); }

void NativeUtils::onResultFeedback(bool ok) { callVoid("OnEndLoading", "(Z)V", {Arg::boolean(ok)}); }

int NativeUtils::checkNet() {
    int result = 0;
    // The signature declares one String parameter, so an argument has to be passed for the call to
    // match it. A result of 0 can mean either a missing method or a Java answer of 0.
    if (!JavaBridge::getInstance()->callStaticInt(kActivityClass, "checkNet", "(Ljava/lang/String;)I",
                                                  {Arg::string("")}, &result)) {
        return 0;
    }
    return result;
}

std::string NativeUtils::callStringMethod(const char* cls, const char* method) {
    std::string result;
    if (!JavaBridge::getInstance()->callStaticString(cls, method, "()Ljava/lang/String;", {}, &result)) {
        return "";
    }
    return result;
}

std::string NativeUtils::getImei() {
    std::string imei = callStringMethod(kActivityClass, "GetIemi");
    engine::log("NativeUtils::getImei() //// 1sIemi=%s", imei.c_str());
    return imei;
}

void NativeUtils::addAlias(const char* alias) {
    callVoid("addAlias", "(Ljava/lang/String;)V", {Arg::string(alias ? alias : "")});
}

void NativeUtils::addAlarm(const char* text, int kind) {
    callVoid("addAlarm", "(Ljava/lang/String;I)V", {Arg::string(text ? text : ""), Arg::integer(kind)});
}

void NativeUtils::delAlarm() {
    for (int kind = 1; kind <= 3; ++kind) callVoid("delAlarm", "(I)V", {Arg::integer(kind)});
}

// The cast to unsigned char matters for non-ASCII bytes: isspace is undefined for negative values
// other than EOF.
void NativeUtils::Ltrim(std::string& text) {
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    text.erase(0, start);
}

void NativeUtils::Rtrim(std::string& text) {
    size_t end = text.size();
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    text.erase(end);
}

void NativeUtils::Trim(std::string& text) {
    Ltrim(text);
    Rtrim(text);
}

// Accepts text that holds exactly one number, with whitespace allowed around it: " 12.5 " passes,
// while "12a", "1 2" and "" fail. The second read skips whitespace, so it succeeds only when
// something else follows.
bool NativeUtils::isNum(std::string text) {
    std::stringstream stream(text);
    double value;
    if (!(stream >> value)) return false;
    char rest;
    return !(stream >> rest);
}
