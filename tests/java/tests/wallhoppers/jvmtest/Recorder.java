// What the stand-in Java side received, and what it answers with. Calls may come from any thread.
package wallhoppers.jvmtest;

import java.util.ArrayList;
import java.util.List;

public final class Recorder {
    public static volatile int network = 1;
    public static volatile String imei = "imei-1";
    public static volatile String uuid = "uuid-1";
    // Names of methods that throw instead of answering.
    public static final List<String> throwing = new ArrayList<>();

    private static final List<String> calls = new ArrayList<>();
    private static final List<String> threads = new ArrayList<>();

    public static void record(String call) {
        String method = call.substring(0, call.indexOf('('));
        synchronized (Recorder.class) {
            calls.add(call);
            threads.add(Thread.currentThread().getName());
            if (throwing.contains(method)) throw new IllegalStateException(method + " is broken");
        }
    }

    public static synchronized List<String> calls() { return new ArrayList<>(calls); }
    public static synchronized List<String> threads() { return new ArrayList<>(threads); }
    public static synchronized void clear() {
        calls.clear();
        threads.clear();
    }
}
