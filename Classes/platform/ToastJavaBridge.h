// The desktop's Java-less bridge: every call is recorded as for a Java side without methods;
// "showToast" puts its text on screen for two seconds, as the phone's toast would, and the calls
// that would open something of the phone's (the rating page, the share dialog, the page of more
// games) show a toast saying so.
#pragma once

#include "platform/JavaBridge.h"

class ToastJavaBridge : public RecordingJavaBridge {
public:
    static constexpr float kToastSeconds = 2.0f;
    static constexpr const char* kToastName = "toast";
    // ASCII and every other character of the game's texts (its Chinese answers): tools/assets.
    static constexpr const char* kFontFile = "toast.fnt";

    bool callStaticVoid(const std::string& cls, const std::string& method, const std::string& sig,
                        const std::vector<Arg>& args) override;

    // What the phone would do for an activity call the desktop cannot make; "" for the others.
    static std::string phoneAction(const std::string& method, const std::vector<Arg>& args);
    // Frame-loop thread: shows `text` over the running scene (a no-op without one).
    static void showOnScreen(const std::string& text);
};
