// An activity that declares the native functions but none of the methods the core calls.
package com.zunogame.nativeactivity;

public class AppActivity {
    public static native void pushHandle();
    public static native void canshow();
    public static native void cannotshow();
    public static native void UnityAdsLater();
    public static native void SendMyDestroy();
}
