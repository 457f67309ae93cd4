// tools/leaderboard-server as a child process on a free port of 127.0.0.1, for the JVM tests.
package wallhoppers.jvmtest;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.net.URI;
import java.net.http.HttpClient;
import java.net.http.HttpRequest;
import java.net.http.HttpResponse;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

public final class LeaderboardServer implements AutoCloseable {
    private final Process process;
    private final int port;

    public LeaderboardServer() throws Exception {
        String script = System.getProperty("wallhoppers.leaderboardServer");
        Path db = Files.createTempDirectory("wallhoppers-lb").resolve("leaderboard.sqlite");
        process = new ProcessBuilder("/usr/bin/python3", script, "--port", "0", "--db", db.toString(),
                                     "--test-endpoints")
                      .redirectError(ProcessBuilder.Redirect.INHERIT)
                      .start();
        BufferedReader out = new BufferedReader(new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8));
        String line = out.readLine();
        if (line == null || !line.contains("127.0.0.1:")) throw new IllegalStateException("server did not start: " + line);
        String rest = line.substring(line.indexOf("127.0.0.1:") + "127.0.0.1:".length());
        port = Integer.parseInt(rest.substring(0, rest.indexOf('/')));
    }

    public String baseUrl() { return "http://127.0.0.1:" + port + "/services/"; }

    // Every request the server received, as its JSON list of {"action","path","body"}.
    public String requests() throws Exception {
        HttpResponse<String> answer = HttpClient.newHttpClient().send(
            HttpRequest.newBuilder(URI.create("http://127.0.0.1:" + port + "/__requests")).build(),
            HttpResponse.BodyHandlers.ofString(StandardCharsets.UTF_8));
        return answer.body();
    }

    @Override
    public void close() {
        process.destroy();
        try {
            process.waitFor();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
