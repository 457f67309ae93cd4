// Starts one JVM test case with the app's classes behind a class loader of their own, as on the
// phone: a thread the VM did not start can reach them only through that loader.
package wallhoppers.jvmtest;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

public final class Launcher {
    public static void main(String[] args) throws Exception {
        if (args.length != 2) {
            System.err.println("usage: Launcher CLASSES_DIR CASE");
            System.exit(2);
        }
        URL[] urls = {new File(args[0]).toURI().toURL()};
        try (URLClassLoader app = new URLClassLoader(urls, Launcher.class.getClassLoader())) {
            Class<?> tests = Class.forName("wallhoppers.jvmtest.BridgeTests", true, app);
            int failures = (Integer) tests.getMethod("run", String.class).invoke(null, args[1]);
            System.exit(failures == 0 ? 0 : 1);
        }
    }
}
