// The shipped core library itself (libwallhoppers_core.so, not the test copy with its driver) in a
// real JVM under -Xcheck:jni, every export called from the stand-in Java side. Nothing steps the
// frame loop here, so what can be seen is what the exports do on the calling thread: their log lines
// (the core logs to standard error), their calls into Java, the cache file the Facebook answers
// write, and that the work meant for the frame loop does not run.
//
// main() is the test: it runs a case in a child JVM (through Launcher, so the library is loaded by
// the app's class loader), reads the child's output and checks its log lines, that -Xcheck:jni had
// nothing to say and that the child exited cleanly. run() is the case inside the child.
package wallhoppers.jvmtest;

import com.feedback.FeedbackActivity;
import com.zunogame.nativeactivity.AppActivity;
import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.stream.Stream;
import org.FBPlugin.FacebookConnectPlugin;

public final class ShippedLibraryTests {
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

    private static final String PROFILE = "{\"id\":\"10203040506070809\",\"name\":\"Ann \uD83D\uDE00\"}";
    private static final String INVITABLE =
        "{\"data\":[{\"id\":\"a1\",\"name\":\"Bo\",\"picture\":{\"data\":{\"url\":\"http://127.0.0.1/bo.jpg\"}}}]}";

    // ---- the child: one case against the loaded library ----

    public static int run(String name) throws Exception {
        System.loadLibrary("wallhoppers_core");
        checkTheShippedFileIsLoaded();
        switch (name) {
            case "everyExport": everyExport(); break;
            case "aJavaSideWithoutMethods": aJavaSideWithoutMethods(); break;
            default:
                System.err.println("no such case: " + name);
                return 1;
        }
        if (failures == 0) System.out.println("PASSED " + name);
        return failures;
    }

    private static void checkTheShippedFileIsLoaded() throws Exception {
        String wanted = new File(System.getProperty("wallhoppers.library")).getCanonicalPath();
        boolean shipped = false, copy = false;
        for (String line : Files.readAllLines(Path.of("/proc/self/maps"))) {
            shipped |= line.endsWith(" " + wanted);
            copy |= line.contains("wallhoppers_core_jvmtest");
        }
        check(shipped, "the process maps " + wanted);
        check(!copy, "the test copy of the library is not loaded");
    }

    private static void checkCalls(List<String> expected, String what) {
        checkEqual(expected, Recorder.calls(), what);
        Recorder.clear();
    }

    static void everyExport() throws Exception {
        AppActivity.canshow();
        AppActivity.cannotshow();
        AppActivity.UnityAdsLater();
        AppActivity.SendMyDestroy();
        checkCalls(List.of(), "the log-only functions call nothing");

        // The save and the feedback request are the frame loop's work, which nothing runs here:
        // neither the reminders nor the device identifier are asked for on the calling threads.
        AppActivity.pushHandle();
        Thread other = new Thread(AppActivity::pushHandle, "second-java-thread");
        other.start();
        other.join();
        FeedbackActivity.SNSActionFeedback("Great \uD83D\uDE00 game");
        FeedbackActivity.SNSActionFeedback(null);
        Thread.sleep(200);
        checkCalls(List.of(), "pushHandle and the feedback leave their work to the frame loop");

        // The plug-in's answers, with null, empty and real strings.
        FacebookSide.session = false;
        FacebookConnectPlugin.nativeCallback(0, null);
        checkCalls(List.of("isLogin()"), "a session answer asks whether there is a session");
        FacebookConnectPlugin.nativeCallback(8, null);
        FacebookConnectPlugin.nativeCallback(8, "");
        checkCalls(List.of("logout(3)", "logout(3)"), "an empty profile answer logs out");
        FacebookConnectPlugin.nativeCallback(8, PROFILE);
        checkCalls(List.of(), "a profile is taken in without a call");
        FacebookSide.session = true;
        FacebookConnectPlugin.nativeCallback(0, null);
        FacebookConnectPlugin.nativeCallback(1, "{}");
        FacebookConnectPlugin.nativeCallback(2, "{}");
        String link = System.getProperty("wallhoppers.shareLink");
        checkCalls(List.of("isLogin()", "isLogin()",
                           "postStatus(6,WallHoppers,Share,So vulnerable, 0 is a piece cake.," + link + ",)",
                           "isLogin()", "sendRequests(7)"),
                   "with a session: the share post and the invitations");
        FacebookConnectPlugin.nativeCallback(12, INVITABLE);
        Path cache = Path.of(System.getenv("XDG_DATA_HOME"), "wallhoppers", "sns_user_db");
        check(Files.size(cache) > 0, "the invitable friends' answer saves the cache " + cache);
        FacebookConnectPlugin.nativeCallback(99, "{}");

        // No client has started (that is the launch's work on the frame loop), so nothing observes
        // the plug-in's events: they are logged and call nothing.
        FacebookConnectPlugin.nativeNotifyObserver(9, 0);
        FacebookConnectPlugin.nativeNotifyObserver(0, -1);
        FacebookConnectPlugin.nativeAutoLoginedNotifyObserver();
        checkCalls(List.of(), "events without an observer");
    }

    static void aJavaSideWithoutMethods() {
        AppActivity.canshow();
        AppActivity.pushHandle();
        FeedbackActivity.SNSActionFeedback("hi");
        for (int round = 0; round < 2; round++) {
            FacebookConnectPlugin.nativeCallback(0, null);
            FacebookConnectPlugin.nativeCallback(8, null);
            FacebookConnectPlugin.nativeCallback(1, "{}");
        }
        // A missing method leaves no exception pending: the case gets to its PASSED line, after
        // the log lines the parent looks for.
        FacebookConnectPlugin.nativeAutoLoginedNotifyObserver();
    }

    // ---- the parent: runs a child JVM and reads what it printed ----

    // The log lines each case must print, in this order (other lines may come between them).
    private static List<String> expectedLines(String name) {
        switch (name) {
            case "everyExport":
                return List.of("D/main: canshow", "D/main: cannotshow", "D/main: UnityAdsLater",
                               "D/main: jnijnijnijnijnijnijnijnijnijnijnijnijnijnijnijni", "D/main: pushHandle",
                               "D/main: pushHandle", "FBACTION_REQ_MYINFO====" + PROFILE, "登陆test",
                               "FacebookMgr::ShareScreenShot ", "FacebookMgr::  获取所有好友", "strName =Bo, ",
                               "CSNSManager::OnSaveUserCacheData()====end", "JNI>>NotifyObserver cbEvent=9,params=0",
                               "JNI>>NotifyObserver cbEvent=0,params=-1", "JNI>>nativeAutoLoginedNotifyObserver",
                               "JNI>>OnStateChangeHandler()FB登陆成功＝＝＝＝＝", "//CSNSManager::OnAutoPluginLoagined()",
                               "PASSED everyExport");
            case "aJavaSideWithoutMethods":
                return List.of("D/main: canshow", "D/main: pushHandle",
                               "JNI: no static method isLogin()Z in org/FBPlugin/FacebookConnectPlugin; the call is skipped",
                               "JNI: no static method logout(I)V in org/FBPlugin/FacebookConnectPlugin; the call is skipped",
                               "JNI>>nativeAutoLoginedNotifyObserver", "PASSED aJavaSideWithoutMethods");
            case "loadedOutsideTheApp":
                return List.of("JNI: none of the app's classes is loaded; classes are looked up by name only",
                               "loaded wallhoppers_core");
            default:
                return List.of();
        }
    }

    // Fragments no line of the case may hold.
    private static List<String> forbidden(String name) {
        List<String> out = new ArrayList<>(List.of("WARNING", "FATAL ERROR", "Exception", "FAILED"));
        // The library found the app's class loader at load time, and no method is missing or threw.
        if (name.equals("everyExport")) out.add("JNI:");
        if (name.equals("aJavaSideWithoutMethods")) out.add("JNI: none of the app's classes");
        return out;
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.err.println("usage: ShippedLibraryTests CASE CLASSES_DIR");
            System.exit(2);
        }
        String name = args[0];
        File library = new File(System.getProperty("wallhoppers.library"));
        Path data = Files.createTempDirectory("wallhoppers-shipped");
        Path output = data.resolve("child.out");
        List<String> command = new ArrayList<>(Arrays.asList(
            Path.of(System.getProperty("java.home"), "bin", "java").toString(), "-Xcheck:jni",
            "-Djava.library.path=" + library.getParent(), "-Dwallhoppers.library=" + library,
            "-Dwallhoppers.shareLink=" + System.getProperty("wallhoppers.shareLink"), "-cp",
            System.getProperty("wallhoppers.launcher"), "wallhoppers.jvmtest.Launcher"));
        if (name.equals("loadedOutsideTheApp")) {
            command.addAll(List.of("--load-library", "wallhoppers_core"));
        } else {
            command.addAll(List.of(args[1], name, "wallhoppers.jvmtest.ShippedLibraryTests"));
        }
        ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(output.toFile());
        // The core's files go to a directory of the test's own, never to the user's.
        builder.environment().put("XDG_DATA_HOME", data.toString());
        Process child = builder.start();
        boolean ended = child.waitFor(60, TimeUnit.SECONDS);
        if (!ended) child.destroyForcibly().waitFor();
        List<String> lines = Files.readAllLines(output, StandardCharsets.UTF_8);
        for (String line : lines) System.out.println("child| " + line);

        check(ended, "the child JVM ended within 60 s");
        if (ended) checkEqual(0, child.exitValue(), "the child's exit status");
        int at = 0;
        for (String wanted : expectedLines(name)) {
            int found = lines.subList(at, lines.size()).indexOf(wanted);
            check(found >= 0, "the line <" + wanted + "> (after line " + at + ")");
            if (found >= 0) at += found + 1;
        }
        for (String fragment : forbidden(name)) {
            for (String line : lines) check(!line.contains(fragment), "a line holding <" + fragment + ">: " + line);
        }
        if (name.equals("aJavaSideWithoutMethods")) {
            for (String method : List.of("isLogin()Z", "logout(I)V")) {
                long n = lines.stream().filter(l -> l.startsWith("JNI: no static method " + method)).count();
                checkEqual(1L, n, "the missing " + method + " is logged once");
            }
        }
        try (Stream<Path> files = Files.walk(data)) {
            files.sorted(Comparator.reverseOrder()).forEach(path -> path.toFile().delete());
        }
        if (failures == 0) System.out.println("PASSED shipped library " + name);
        System.exit(failures == 0 ? 0 : 1);
    }
}
