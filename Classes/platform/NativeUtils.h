// The core's calls to the Java activity (rating, sharing, toasts, alarms, ...) and the text helpers
// the leaderboard client uses. Every operation is static; a Java method that is missing is skipped.
#pragma once

#include <string>

class NativeUtils {
public:
    static constexpr const char* kActivityClass = "com/zunogame/nativeactivity/AppActivity";

    static void rateHandle();
    static void shareHandle(int kind, int score);
    static void showToast(const char* text);
    static void moreApp();
    static void onResultFeedback(bool ok);
    static int checkNet();
    static std::string getImei();
    static void addAlias(const char* alias);
    static void addAlarm(const char* text, int kind);
    // Cancels the reminders of kinds 1, 2 and 3, in that order.
    static void delAlarm();

    // A static String-returning method of any class; "" when missing or null.
    static std::string callStringMethod(const char* cls, const char* method);

    static void Ltrim(std::string& text);
    static void Rtrim(std::string& text);
    static void Trim(std::string& text);
    static bool isNum(std::string text);
};
