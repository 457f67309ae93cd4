// Stand-in for the app's activity: every static method the core calls records its call, and the
// exported native functions are declared as the app declares them.
package com.zunogame.nativeactivity;

import wallhoppers.jvmtest.Recorder;

public class AppActivity {
    public static native void pushHandle();
    public static native void canshow();
    public static native void cannotshow();
    public static native void UnityAdsLater();
    public static native void SendMyDestroy();

    public static void OnRateHandle() { Recorder.record("OnRateHandle()"); }
    public static void OnShareHandle(int kind, int score) { Recorder.record("OnShareHandle(" + kind + "," + score + ")"); }
    public static void showToast(String text) { Recorder.record("showToast(" + text + ")"); }
    public static void OnMoregameHander() { Recorder.record("OnMoregameHander()"); }
    public static void OnEndLoading(boolean ok) { Recorder.record("OnEndLoading(" + ok + ")"); }

    public static int checkNet(String unused) {
        Recorder.record("checkNet(" + unused + ")");
        return Recorder.network;
    }

    public static String GetIemi() {
        Recorder.record("GetIemi()");
        return Recorder.imei;
    }

    public static void addAlias(String alias) { Recorder.record("addAlias(" + alias + ")"); }
    public static void addAlarm(String text, int kind) { Recorder.record("addAlarm(" + text + "," + kind + ")"); }
    public static void delAlarm(int kind) { Recorder.record("delAlarm(" + kind + ")"); }
}
