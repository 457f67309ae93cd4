// The desktop's Java-less bridge: every call is recorded as for a Java side without methods, and
// "showToast" puts its text on screen for two seconds, as the phone's toast would.
#pragma once

#include "platform/JavaBridge.h"

class ToastJavaBridge : public RecordingJavaBridge {
public:
    static constexpr float kToastSeconds = 2.0f;
    static constexpr const char* kToastName = "toast";

    bool callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                        const std::vector<Arg>& args) override;

    // Frame-loop thread: shows `text` over the running scene (a no-op without one).
    static void showOnScreen(const std::string& text);
};
