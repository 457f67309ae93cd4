// The Facebook flow through the core library in a real JVM: a session reported by the stand-in
// plug-in leads to the profile, the friends, the leaderboard login (10, or 33 for a guest with a
// server id) against the local leaderboard server, the invitable friends and the score queries; and
// the plug-in's errors, a session without network, the share post and the logout.
package wallhoppers.jvmtest;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.function.BooleanSupplier;
import org.FBPlugin.FacebookConnectPlugin;

final class FacebookTests {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        if (!ok) {
            failures++;
            System.err.println("FAILED: " + what);
        }
    }

    private static String call(String op) { return new String(Engine.call(op), StandardCharsets.UTF_8); }

    private static boolean logged(String fragment) {
        for (String line : Engine.log()) {
            if (line.contains(fragment)) return true;
        }
        return false;
    }

    // Delivers the plug-in's answers and steps the engine until done holds (at most 10 s).
    private static boolean pump(BooleanSupplier done) throws InterruptedException {
        long end = System.currentTimeMillis() + 10_000;
        while (!done.getAsBoolean()) {
            if (System.currentTimeMillis() > end) return false;
            Object[] answer;
            while ((answer = FacebookSide.next()) != null) {
                FacebookConnectPlugin.nativeCallback((Integer) answer[0], (String) answer[1]);
            }
            Engine.step(1);
            Thread.sleep(2);
        }
        return true;
    }

    private static boolean idleAndReceived(LeaderboardServer server, int action) {
        try {
            return call("snsPending").equals("0") && server.requests().contains("\"action\":" + action + ",");
        } catch (Exception e) {
            return false;
        }
    }

    // The body of the first request of an action in the server's list, null when none.
    private static String bodyOf(String requests, int action) {
        String marker = "{\"action\":" + action + ",";
        int at = requests.indexOf(marker);
        if (at < 0) return null;
        int body = requests.indexOf("\"body\":\"", at) + "\"body\":\"".length();
        return requests.substring(body, requests.indexOf('"', body));
    }

    private static List<String> graphRequests() {
        List<String> out = new ArrayList<>();
        for (String c : Recorder.calls()) {
            if (c.startsWith("request(")) out.add(c);
        }
        return out;
    }

    private static void answerProfileAndFriends() {
        FacebookSide.answers.put(8, "{\"id\":\"1020304050\",\"name\":\"Ann Lee\",\"email\":\"ann@example.org\"}");
        FacebookSide.answers.put(9, "{\"data\":[{\"id\":\"111\",\"name\":\"Bob\"},{\"id\":\"222\",\"name\":\"Cy \uD83D\uDE00\"}]}");
        StringBuilder invitable = new StringBuilder("{\"data\":[");
        for (int i = 0; i < 150; i++) {
            if (i > 0) invitable.append(',');
            invitable.append("{\"id\":\"inv").append(i).append("\",\"name\":\"ABCDEFGHIJKLMNOPQRST\",")
                .append("\"picture\":{\"data\":{\"url\":\"http://pic/").append(i).append(".jpg\"}}}");
        }
        FacebookSide.answers.put(12, invitable.append("]}").toString());
    }

    static int sessionLogsInWithItsFacebookId() throws Exception {
        try (LeaderboardServer server = new LeaderboardServer()) {
            call("snsStart " + server.baseUrl());
            answerProfileAndFriends();
            FacebookSide.session = true;
            FacebookConnectPlugin.nativeAutoLoginedNotifyObserver();
            check(pump(() -> idleAndReceived(server, 16)), "the flow ends in the score queries");

            check(graphRequests().equals(List.of("request(8,/me,)", "request(9,/me/friends,)",
                                                 "request(12,me/invitable_friends,)")),
                  "graph requests: " + graphRequests());
            String requests = server.requests();
            check("ptcode=20170923QHTW&facebookID=1020304050&username=Ann+Lee&email=ann%40example.org&imei=imei-1&"
                      .concat("phoneType=2&lcode=1000").equals(bodyOf(requests, 10)),
                  "login 10: " + bodyOf(requests, 10));
            check(bodyOf(requests, 33) == null, "no bind without a server account");
            check(bodyOf(requests, 25) != null, "endless query sent");
            String state = call("snsState");
            check(state.equals("uid=1 utype=0 fbid=1020304050 name=Ann Lee fblogined=1 logined=1 friends=2 plugin=2 "
                                   + "invitable=100 first=inv0|ABCDEFGHIJKLMNO|http://pic/0.jpg"),
                  "state: " + state);
            String notes = call("snsNotes");
            for (String note : new String[] {"0:1:0:0;", "0:1:0:8;", "0:1:0:9;", "0:1:0:12;", "10:1:0:-1;", "16:1:0:-1;"}) {
                check(notes.contains(note), "note " + note + " in " + notes);
            }
            check(logged("JNI>>nativeAutoLoginedNotifyObserver"), "auto-login export logged");
            check(logged("//CSNSManager::OnAutoPluginLoagined()"), "the client heard of the auto-login");
            check(logged("所有好友查询完毕 size = 100"), "invitable friends counted");
        }
        return failures;
    }

    static int sessionBindsAGuestAccount() throws Exception {
        try (LeaderboardServer server = new LeaderboardServer()) {
            call("snsStart " + server.baseUrl());
            call("snsGuest Ann");
            check(pump(() -> idleAndReceived(server, 16)), "the guest login and its queries");
            answerProfileAndFriends();
            FacebookSide.answers.put(12, "{\"data\":[]}");
            FacebookSide.session = true;
            FacebookConnectPlugin.nativeNotifyObserver(0, 0);
            check(pump(() -> idleAndReceived(server, 33)), "the bind request");
            check(pump(() -> call("snsNotes").contains("33:1:0:-1;")), "the bind was answered");
            String requests = server.requests();
            String bind = bodyOf(requests, 33);
            check(bind != null && bind.endsWith("&phoneType=2&lcode=1000&uuid=1")
                      && bind.startsWith("ptcode=20170923QHTW&facebookID=1020304050&username=Ann+Lee&"),
                  "bind 33: " + bind);
            check(bodyOf(requests, 10) == null, "no separate Facebook account");
            String state = call("snsState");
            check(state.startsWith("uid=1 utype=0 fbid=1020304050 name=Ann Lee fblogined=1"), "state: " + state);
            check(logged("JNI>>NotifyObserver cbEvent=0,params=0"), "export logged");
        }
        return failures;
    }

    static int errorsAndTheShare() throws Exception {
        try (LeaderboardServer server = new LeaderboardServer()) {
            call("snsStart " + server.baseUrl());
            FacebookConnectPlugin.nativeCallback(9, "");
            FacebookConnectPlugin.nativeCallback(9, null);
            FacebookConnectPlugin.nativeCallback(8, "");
            String notes = call("snsNotes");
            check(notes.equals("0:0:-1:9;"), "one error for three empty answers: " + notes);
            check(Recorder.calls().contains("logout(3)"), "an empty profile answer logs out");

            // A session without network: failure, and nothing asked of the plug-in.
            FacebookSide.session = true;
            Recorder.network = 0;
            FacebookConnectPlugin.nativeNotifyObserver(0, 0);
            check(call("snsNotes").endsWith("0:0:-1:0;"), "no network: " + call("snsNotes"));
            check(graphRequests().isEmpty(), "no graph request without network");

            FacebookConnectPlugin.nativeCallback(1, "{}");
            check(Recorder.calls().contains(
                      "postStatus(6,WallHoppers,Share,So vulnerable, 0 is a piece cake.,https://wallhoppers.invalid/,)"),
                  "share post: " + Recorder.calls());
            FacebookConnectPlugin.nativeNotifyObserver(3, 0);
            check(logged("CSNSManager::OnNotify 注销成功"), "logout event");
            check(call("snsState").contains(" logined=0 "), "logged out: " + call("snsState"));
            // A request would be in flight from the moment it was sent, whether or not it has arrived yet.
            check(call("snsPending").equals("0"), "nothing was sent: " + call("snsPending"));
            Engine.step(2);
            check(server.requests().equals("[]"), "nothing reached the server: " + server.requests());
        }
        return failures;
    }
}
