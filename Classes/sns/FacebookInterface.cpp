// FacebookInterface: one static Java method per call, looked up by class, name and JNI signature.
#include "sns/FacebookInterface.h"

#include "platform/JavaBridge.h"

using Arg = JavaBridge::Arg;

void FacebookInterface::request(int type, const char* path, const char* params) {
    JavaBridge::getInstance()->callStaticVoid(
        kConnectClass, "request", "(ILjava/lang/String;Ljava/lang/String;)V",
        {Arg::integer(type), Arg::string(path ? path : ""), Arg::string(params ? params : "")});
}

bool FacebookInterface::isLogin() {
    int result = 0;
    // The Java boolean (Z) comes back through an int. When the call itself fails, result says
    // nothing, so the answer is "no session".
    if (!JavaBridge::getInstance()->callStaticInt(kConnectClass, "isLogin", "()Z", {}, &result)) return false;
    return result != 0;
}

void FacebookInterface::logout() {
    JavaBridge::getInstance()->callStaticVoid(kConnectClass, "logout", "(I)V", {Arg::integer(3)});
}

void FacebookInterface::postStatus(const std::string& title, const std::string& caption, const std::string& message,
                                   const std::string& link, const std::string& picture) {
    // One integer and five texts, in the order of the signature.
    JavaBridge::getInstance()->callStaticVoid(
        kPostClass, "postStatus",
        "(ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        {Arg::integer(6), Arg::string(title), Arg::string(caption), Arg::string(message), Arg::string(link),
         Arg::string(picture)});
}

void FacebookInterface::sendRequests() {
    JavaBridge::getInstance()->callStaticVoid(kSendRequestsClass, "sendRequests", "(I)V", {Arg::integer(7)});
}
