package com.brightOak.tova;

// Test-only natives of the test library: they let the test watch the engine's side (posted
// notifications, the main loop, the director, the bridge's buffers) and make the game call Java.
public class NativeProbe {
    // Records the posts of this notification name from now on.
    public static native void observe(String name);
    // The recorded posts since the last call, one "name|Kind|value" line each.
    public static native String[] takePosts();
    // Steps the engine's main loop on the calling thread, which acts as the engine's main thread.
    public static native void runFrames(int frames);
    public static native boolean directorEnded();
    public static native String authorizationCode();
    public static native String qid();
    // Has the game make each of its calls into Java, on a new native thread when asked.
    public static native void callIntoJava(String uId, String uName, String uSex, String uArea,
                                           String orderId, boolean fromNativeThread);
    // Looks up a method the Java side does not have; true when it was (wrongly) found.
    public static native boolean lookUpMissing();
}
