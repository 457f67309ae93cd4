// Stand-in for the app's helper that knows the device's unique identifier.
package com.zunogame.nativeactivity;

import wallhoppers.jvmtest.Recorder;

public class ZunoHelper {
    public static String getUUID() {
        Recorder.record("getUUID()");
        return Recorder.uuid;
    }
}
