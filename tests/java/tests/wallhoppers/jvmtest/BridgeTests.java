// The core's Java bridge in a real JVM: every call of the core into Java and every native function
// Java calls, with a Java side that has every method, one whose methods throw, one that has none,
// and calls from threads other than the frame loop's. One case per run (see Launcher).
package wallhoppers.jvmtest;

import com.feedback.FeedbackActivity;
import com.zunogame.nativeactivity.AppActivity;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

public final class BridgeTests {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.err.println("FAILED: " + what);
        }
    }

    private static void checkEqual(Object expected, Object actual, String what) {
        check(expected.equals(actual), what + ": expected <" + expected + "> but was <" + actual + ">");
    }

    private static String text(byte[] utf8) { return new String(utf8, StandardCharsets.UTF_8); }

    private static int countLogged(String fragment) {
        int n = 0;
        for (String line : Engine.log()) {
            if (line.contains(fragment)) n++;
        }
        return n;
    }

    public static int run(String name) throws Exception {
        Path dataDir = Files.createTempDirectory("wallhoppers-jvm");
        Engine.boot(dataDir.toString() + "/");
        Engine.step(1);
        switch (name) {
            case "everyRowReachesJava": everyRowReachesJava(); break;
            case "nativeFunctionsWriteTheirDebugLines": nativeFunctionsWriteTheirDebugLines(); break;
            case "pushHandleTwiceSavesTwiceOnTheFrameLoop": pushHandleTwiceSavesTwiceOnTheFrameLoop(); break;
            case "aStringOutsideTheBmpComesBackAsUtf8": aStringOutsideTheBmpComesBackAsUtf8(); break;
            case "throwingMethodsGiveNeutralValuesAndAreLoggedOnce": throwingMethodsGiveNeutralValuesAndAreLoggedOnce(); break;
            case "callsFromOtherThreads": callsFromOtherThreads(); break;
            case "aJavaSideWithoutMethods": aJavaSideWithoutMethods(); break;
            case "feedbackTextReachesTheServerAsUtf8": feedbackTextReachesTheServerAsUtf8(); break;
            case "facebookSessionLogsInWithItsFacebookId": failures += FacebookTests.sessionLogsInWithItsFacebookId(); break;
            case "facebookSessionBindsAGuestAccount": failures += FacebookTests.sessionBindsAGuestAccount(); break;
            case "facebookErrorsAndTheShare": failures += FacebookTests.errorsAndTheShare(); break;
            default:
                System.err.println("no such case: " + name);
                return 1;
        }
        Engine.shutdown();
        try (Stream<Path> files = Files.walk(dataDir)) {
            files.sorted(Comparator.reverseOrder()).forEach(path -> path.toFile().delete());
        }
        if (failures == 0) System.out.println("PASSED " + name);
        return failures;
    }

    static void everyRowReachesJava() {
        Recorder.network = 7;
        Recorder.imei = "imei-42";
        Recorder.uuid = "dev/ü&x";
        String[] ops = {"rateHandle", "shareHandle", "showToast", "moreApp", "onResultFeedback", "checkNet",
                        "getImei", "addAlias", "addAlarm", "delAlarm", "getUUID"};
        StringBuilder results = new StringBuilder();
        for (String op : ops) results.append(op).append('=').append(text(Engine.call(op))).append(';');
        checkEqual("rateHandle=;shareHandle=;showToast=;moreApp=;onResultFeedback=;checkNet=7;getImei=imei-42;"
                       + "addAlias=;addAlarm=;delAlarm=;getUUID=dev/ü&x;",
                   results.toString(), "results");
        List<String> expected = Arrays.asList("OnRateHandle()", "OnShareHandle(0,120)", "showToast(Bravo 😀 ü!)",
            "OnMoregameHander()", "OnEndLoading(true)", "checkNet()", "GetIemi()", "addAlias(1234567)",
            "addAlarm(Player ü,1)", "delAlarm(1)", "delAlarm(2)", "delAlarm(3)", "getUUID()");
        checkEqual(expected, Recorder.calls(), "calls");
        for (String thread : Recorder.threads()) checkEqual("main", thread, "calls are made on the calling thread");
        checkEqual(1, countLogged("NativeUtils::getImei() //// 1sIemi=imei-42"), "the identifier is logged");
        // The device report's body carries the helper's identifier, form-encoded.
        checkEqual("imei=dev%2F%C3%BC%26x&ptcode=20181107KPZA&phoneType=2&clcode=1002",
                   text(Engine.call("deviceReportBody")), "device report body");
        checkEqual(0, countLogged("JNI:"), "nothing missing, nothing thrown");
    }

    static void nativeFunctionsWriteTheirDebugLines() {
        AppActivity.canshow();
        AppActivity.cannotshow();
        AppActivity.UnityAdsLater();
        AppActivity.SendMyDestroy();
        AppActivity.pushHandle();
        FeedbackActivity.SNSActionFeedback("The game is great 😀");
        Engine.step(1);  // the feedback is sent from the frame loop
        for (String line : new String[] {"canshow", "cannotshow", "UnityAdsLater",
                                         "jnijnijnijnijnijnijnijnijnijnijnijnijnijnijnijni", "pushHandle"}) {
            checkEqual(1, countLogged("D/main: " + line), "debug line " + line);
        }
        check(countLogged("feedback") == 1, "the feedback text reached the core");
        // Only the feedback request reaches Java: it reads the device identifier.
        checkEqual(Arrays.asList("GetIemi()"), Recorder.calls(), "the log-only functions call nothing");
    }

    static void pushHandleTwiceSavesTwiceOnTheFrameLoop() {
        AppActivity.pushHandle();
        AppActivity.pushHandle();
        checkEqual(0, Recorder.calls().size(), "nothing runs on the calling thread");
        Engine.step(10);
        List<String> once = Arrays.asList("delAlarm(1)", "delAlarm(2)", "delAlarm(3)", "addAlarm(,1)");
        List<String> twice = new java.util.ArrayList<>(once);
        twice.addAll(once);
        checkEqual(twice, Recorder.calls(), "two saves, each cancelling three reminders and arming one");
        for (String thread : Recorder.threads()) checkEqual("main", thread, "the save runs on the frame loop");
        checkEqual(2, countLogged("D/main: pushHandle"), "one debug line per call");
    }

    static void aStringOutsideTheBmpComesBackAsUtf8() {
        Recorder.imei = "id-\uD83D\uDE00-\u00FC-\u4E2D";
        byte[] expected = Recorder.imei.getBytes(StandardCharsets.UTF_8);
        byte[] got = Engine.call("getImei");
        check(Arrays.equals(expected, got), "UTF-8 bytes: expected " + Arrays.toString(expected) + " but was "
                                                + Arrays.toString(got));
        check(got.length == 3 + 4 + 1 + 2 + 1 + 3, "four bytes for the emoji, not two surrogates of three");
        Recorder.imei = "";
        checkEqual(0, Engine.call("getImei").length, "an empty string");
        Recorder.imei = null;
        checkEqual(0, Engine.call("getImei").length, "a null string");
        Recorder.imei = "ab\u0000cd";
        checkEqual("ab", text(Engine.call("getImei")), "up to the first zero byte");
    }

    static void throwingMethodsGiveNeutralValuesAndAreLoggedOnce() {
        Recorder.throwing.addAll(Arrays.asList("checkNet", "GetIemi", "showToast", "delAlarm"));
        for (int i = 0; i < 2; i++) {
            checkEqual("0", text(Engine.call("checkNet")), "checkNet when it throws");
            checkEqual("", text(Engine.call("getImei")), "getImei when it throws");
            Engine.call("showToast");
            Engine.call("delAlarm");
        }
        checkEqual(1, countLogged("checkNet(Ljava/lang/String;)I threw java.lang.IllegalStateException: checkNet is broken"),
                   "logged once");
        checkEqual(1, countLogged("GetIemi()Ljava/lang/String; threw"), "logged once");
        checkEqual(1, countLogged("delAlarm(I)V threw"), "logged once");
        // Every delAlarm call threw, yet all three kinds were asked for each time.
        long cancels = Recorder.calls().stream().filter(c -> c.startsWith("delAlarm(")).count();
        checkEqual(6L, cancels, "delAlarm keeps going after a throw");
        // The bridge works on after the exceptions were cleared.
        Recorder.throwing.clear();
        Recorder.network = 1;
        checkEqual("1", text(Engine.call("checkNet")), "later calls work");
    }

    static void callsFromOtherThreads() throws Exception {
        Recorder.imei = "from-any-thread";
        Recorder.uuid = "from-a-native-thread";
        final byte[][] got = new byte[2][];
        Thread java = new Thread(() -> {
            got[0] = Engine.call("getImei");
            AppActivity.pushHandle();
            AppActivity.canshow();
            FeedbackActivity.SNSActionFeedback("sent from the feedback screen's thread");
        }, "second-java-thread");
        java.start();
        java.join();
        // A thread the VM never saw finds the app's classes through the cached class loader (this
        // is the first call on ZunoHelper: nothing about it is cached yet).
        got[1] = Engine.callOnNativeThread("getUUID");
        // The thread the core attached was detached when it ended.
        check(Thread.getAllStackTraces().keySet().stream().noneMatch(t -> t.getName().equals("wallhoppers-native")),
              "the native thread is detached when it ends");
        checkEqual("from-any-thread", text(got[0]), "second Java thread");
        checkEqual("from-a-native-thread", text(got[1]), "native thread");
        checkEqual(Arrays.asList("second-java-thread", "wallhoppers-native"), Recorder.threads(), "calling threads");
        Recorder.clear();
        Engine.step(10);
        // The feedback request reads the device identifier as it is made; the save comes a step later.
        checkEqual(Arrays.asList("GetIemi()", "delAlarm(1)", "delAlarm(2)", "delAlarm(3)", "addAlarm(,1)"),
                   Recorder.calls(), "the feedback and the save asked for on another thread");
        checkEqual(Arrays.asList("main", "main", "main", "main", "main"), Recorder.threads(), "runs on the frame loop");
        check(countLogged("feedback") == 1, "the feedback text reached the core");
        checkEqual(1, countLogged("D/main: canshow"), "log line from another thread");
    }

    static void aJavaSideWithoutMethods() {
        String[] ops = {"rateHandle", "shareHandle", "showToast", "moreApp", "onResultFeedback", "checkNet",
                        "getImei", "addAlias", "addAlarm", "delAlarm", "getUUID"};
        StringBuilder results = new StringBuilder();
        for (int round = 0; round < 2; round++) {
            results.setLength(0);
            for (String op : ops) results.append(text(Engine.call(op))).append(';');
        }
        checkEqual(";;;;;0;;;;;;", results.toString(), "neutral values");
        checkEqual("", text(Engine.callOnNativeThread("getImei")), "neutral on a native thread too");
        checkEqual("imei=&ptcode=20181107KPZA&phoneType=2&clcode=1002", text(Engine.call("deviceReportBody")),
                   "an empty identifier still sends every other field");
        checkEqual(1, countLogged("JNI: no static method delAlarm(I)V in com/zunogame/nativeactivity/AppActivity"),
                   "a missing method is logged once");
        AppActivity.pushHandle();
        Engine.step(10);
        checkEqual(1, countLogged("D/main: pushHandle"), "the native functions still work");
    }

    // The player's text with a character outside the Basic Multilingual Plane reaches the server as
    // real UTF-8, not as the six bytes of two encoded surrogates.
    static void feedbackTextReachesTheServerAsUtf8() throws Exception {
        try (LeaderboardServer server = new LeaderboardServer()) {
            Engine.call("snsStart " + server.baseUrl());
            FeedbackActivity.SNSActionFeedback("Great \uD83D\uDE00 game \u00FC");
            long end = System.currentTimeMillis() + 10_000;
            while (!server.requests().contains("\"action\":20,") && System.currentTimeMillis() < end) {
                Engine.step(1);
                Thread.sleep(2);
            }
            String requests = server.requests();
            check(requests.contains("feedback.fkcontent=Great+%F0%9F%98%80+game+%C3%BC&"), "feedback body: " + requests);
            check(!requests.contains("%ED%A0%BD"), "no encoded surrogates: " + requests);
        }
    }
}
