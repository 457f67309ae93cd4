// Stand-in for the plug-in's share dialog.
package org.FBPlugin;

import wallhoppers.jvmtest.Recorder;

public class FacebookPostPlugin {
    public static void postStatus(int kind, String title, String caption, String message, String link, String picture) {
        Recorder.record("postStatus(" + kind + "," + title + "," + caption + "," + message + "," + link + "," + picture + ")");
    }
}
