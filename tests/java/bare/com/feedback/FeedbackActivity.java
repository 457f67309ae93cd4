// Stand-in for the app's feedback screen, which hands the player's text to the core.
package com.feedback;

public class FeedbackActivity {
    public static native void SNSActionFeedback(String text);
}
