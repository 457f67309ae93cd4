// Starts one JVM test case with the app's classes behind a class loader of their own, as on the
// phone: a thread the VM did not start can reach them only through that loader.
//
//   Launcher CLASSES_DIR CASE [TEST_CLASS]   runs TEST_CLASS.run(CASE) (default BridgeTests)
//   Launcher --load-library NAME             only loads a library, from this launcher's loader,
//                                            where none of the app's classes are
package wallhoppers.jvmtest;

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;

public final class Launcher {
    public static void main(String[] args) throws Exception {
        if (args.length == 2 && args[0].equals("--load-library")) {
            System.loadLibrary(args[1]);
            System.out.println("loaded " + args[1]);
            System.exit(0);
        }
        if (args.length != 2 && args.length != 3) {
            System.err.println("usage: Launcher CLASSES_DIR CASE [TEST_CLASS] | Launcher --load-library NAME");
            System.exit(2);
        }
        String testClass = args.length == 3 ? args[2] : "wallhoppers.jvmtest.BridgeTests";
        URL[] urls = {new File(args[0]).toURI().toURL()};
        try (URLClassLoader app = new URLClassLoader(urls, Launcher.class.getClassLoader())) {
            Class<?> tests = Class.forName(testClass, true, app);
            int failures = (Integer) tests.getMethod("run", String.class).invoke(null, args[1]);
            System.exit(failures == 0 ? 0 : 1);
        }
    }
}
