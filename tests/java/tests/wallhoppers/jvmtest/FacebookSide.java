// What the stand-in Facebook plug-in knows and answers: whether it has a session, the graph answers
// it gives by request type, and the answers it has yet to deliver. As on the phone, an answer
// arrives later on the rendering thread: the tests deliver the queue between engine steps.
package wallhoppers.jvmtest;

import java.util.ArrayDeque;
import java.util.HashMap;
import java.util.Map;

public final class FacebookSide {
    public static volatile boolean session = false;
    public static final Map<Integer, String> answers = new HashMap<>();
    private static final ArrayDeque<Object[]> pending = new ArrayDeque<>();

    public static synchronized void answerLater(int type) {
        pending.add(new Object[] {type, answers.getOrDefault(type, "")});
    }

    public static synchronized Object[] next() { return pending.poll(); }

    public static synchronized void reset() {
        session = false;
        answers.clear();
        pending.clear();
    }
}
