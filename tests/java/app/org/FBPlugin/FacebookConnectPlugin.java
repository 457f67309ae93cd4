// Stand-in for the Facebook plug-in's session side: records every call, answers graph requests later
// from FacebookSide, and declares the native functions the plug-in calls.
package org.FBPlugin;

import wallhoppers.jvmtest.FacebookSide;
import wallhoppers.jvmtest.Recorder;

public class FacebookConnectPlugin {
    public static native void nativeCallback(int type, String json);
    public static native void nativeNotifyObserver(int event, int params);
    public static native void nativeAutoLoginedNotifyObserver();

    public static void request(int type, String path, String params) {
        Recorder.record("request(" + type + "," + path + "," + params + ")");
        FacebookSide.answerLater(type);
    }

    public static boolean isLogin() {
        Recorder.record("isLogin()");
        return FacebookSide.session;
    }

    public static void logout(int kind) { Recorder.record("logout(" + kind + ")"); }
}
