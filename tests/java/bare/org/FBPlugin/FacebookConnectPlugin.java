// A plug-in without methods: only the native functions it would call.
package org.FBPlugin;

public class FacebookConnectPlugin {
    public static native void nativeCallback(int type, String json);
    public static native void nativeNotifyObserver(int event, int params);
    public static native void nativeAutoLoginedNotifyObserver();
}
