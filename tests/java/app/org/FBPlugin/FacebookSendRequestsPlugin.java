// Stand-in for the plug-in's invitation dialog.
package org.FBPlugin;

import wallhoppers.jvmtest.Recorder;

public class FacebookSendRequestsPlugin {
    public static void sendRequests(int kind) { Recorder.record("sendRequests(" + kind + ")"); }
}
