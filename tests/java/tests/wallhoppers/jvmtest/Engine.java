// The test driver's native side (libwallhoppers_core_jvmtest: the core library plus this driver):
// boots the headless engine on the calling thread, which becomes the frame-loop thread, steps it,
// and runs the core's calls into Java.
package wallhoppers.jvmtest;

public final class Engine {
    static {
        System.loadLibrary("wallhoppers_core_jvmtest");
    }

    public static native void boot(String dataDir);
    public static native void step(int frames);
    // Every engine log line since boot.
    public static native String[] log();
    // Runs one of the core's calls into Java (see the driver for the names); the result as UTF-8
    // bytes: a returned string as it came back, an int in decimal, nothing for void.
    public static native byte[] call(String op);
    // The same on a thread the VM did not start (attached by the core on first use).
    public static native byte[] callOnNativeThread(String op);
    public static native void shutdown();
}
