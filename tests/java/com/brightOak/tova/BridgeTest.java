package com.brightOak.tova;

import java.util.Arrays;
import java.util.List;

// Loads the library into this JVM and drives every native entry point and every call into Java.
// Exits with 1 on the first failed expectation.
public class BridgeTest {
    static void expect(boolean condition, String what) {
        if (!condition) {
            System.err.println("FAILED: " + what);
            System.exit(1);
        }
    }

    static void expectEqual(Object actual, Object expected, String what) {
        expect(expected.equals(actual), what + ": expected <" + expected + "> but was <" + actual
                                            + ">");
    }

    static List<String> posts() {
        return Arrays.asList(NativeProbe.takePosts());
    }

    // Runs the entry point on a Java thread of its own, as the SDK's call-backs arrive.
    static void onOtherThread(Runnable entry) throws InterruptedException {
        Thread thread = new Thread(entry, "sdk-callback");
        thread.start();
        thread.join(10000);
        expect(!thread.isAlive(), "the entry point returns");
    }

    public static void main(String[] args) throws Exception {
        System.loadLibrary(args.length > 0 ? args[0] : "tova_jni_test");
        NativeProbe.observe("opopopopopopop");
        NativeProbe.observe("sdkPaySuccess");

        // loginResult and sdkPaySuccess post on the engine's main thread, at its next frame.
        onOtherThread(() -> PlatformBridge.loginResult("abc"));
        onOtherThread(() -> PlatformBridge.sdkPaySuccess("3"));
        expectEqual(posts(), List.of(), "nothing is posted off the main thread");
        NativeProbe.runFrames(1);
        expectEqual(posts(), List.of("opopopopopopop|String|abc", "sdkPaySuccess|Integer|3"),
                    "login token and paid package");

        PlatformBridge.sdkPaySuccess("abc");
        PlatformBridge.sdkPaySuccess(null);
        PlatformBridge.sdkPaySuccess("99999999999");
        PlatformBridge.sdkPaySuccess(" -2x");
        PlatformBridge.loginResult(null);
        PlatformBridge.loginResult("t\uD83D\uDE00\u00E9");
        PlatformBridge.loginResult("lone\uD800!");
        PlatformBridge.loginResult("");
        NativeProbe.runFrames(1);
        expectEqual(posts(),
                    List.of("sdkPaySuccess|Integer|0", "sdkPaySuccess|Integer|0",
                            "sdkPaySuccess|Integer|2147483647", "sdkPaySuccess|Integer|-2",
                            "opopopopopopop|String|t\uD83D\uDE00\u00E9",
                            "opopopopopopop|String|lone\uFFFD!", "opopopopopopop|String|"),
                    "odd texts");

        // The two buffers: kept, cut to 255 bytes without splitting a character, or emptied.
        onOtherThread(() -> PlatformBridge.setauthorizationCode("code-\u4E2D"));
        PlatformBridge.setQid("q".repeat(254) + "\u00E9");
        expectEqual(NativeProbe.authorizationCode(), "code-\u4E2D", "authorization code");
        expectEqual(NativeProbe.qid(), "q".repeat(254), "channel user id cut at a character");
        PlatformBridge.setQid("q-1");
        expectEqual(NativeProbe.qid(), "q-1", "channel user id replaced");
        PlatformBridge.setauthorizationCode(null);
        expectEqual(NativeProbe.authorizationCode(), "", "null code");

        // Accepted and without effect.
        PlatformBridge.setPackageName("com.brightOak.tova");
        PlatformBridge.newuserInfo(null);
        PlatformBridge.newuserInfo("{\"new\":1}");
        NativeProbe.runFrames(1);
        expectEqual(posts(), List.of(), "package name and user info post nothing");
        expectEqual(PlatformBridge.takeCalls(), List.of(), "and call nothing");

        // Callbacks: a new instance of the object's class hears "xz"; the given one does not.
        Progress given = new Progress();
        PlatformBridge.Callbacks(given);
        expectEqual(PlatformBridge.takeCalls(),
                    List.of("Progress#" + (given.number + 1) + ".onUpdateProgress(xz)"),
                    "Callbacks reaches a new instance");
        PlatformBridge.Callbacks(null);
        PlatformBridge.Callbacks(new Unservable.NoDefaultConstructor(1));
        PlatformBridge.Callbacks(new Unservable.ThrowingConstructor());
        PlatformBridge.Callbacks(new Unservable.ThrowingListener());
        PlatformBridge.Callbacks(new Unservable.NoListener());
        PlatformBridge.Callbacks("a string");
        expectEqual(PlatformBridge.takeCalls(), List.of(), "unservable objects");
        onOtherThread(() -> PlatformBridge.Callbacks(new Progress()));
        expectEqual(PlatformBridge.takeCalls().size(), 1, "Callbacks from another thread");

        // Calls into Java, with their exact signatures, from this thread and from a native one.
        List<String> expected =
            List.of("changeLogin(false)", "sdkexit(false)",
                    "setQihooUserInfo(u-1,\u540D\u5B57\uD83D\uDE00,m,\u5317\u4EAC)",
                    "sdkPay(false,true,1200,3,,,ORDER-\u00E9\uD83D\uDE00,77)");
        NativeProbe.callIntoJava("u-1", "\u540D\u5B57\uD83D\uDE00", "m", "\u5317\u4EAC",
                                 "ORDER-\u00E9\uD83D\uDE00", false);
        expectEqual(PlatformBridge.takeCalls(), expected, "calls into Java");
        NativeProbe.callIntoJava("u-1", "\u540D\u5B57\uD83D\uDE00", "m", "\u5317\u4EAC",
                                 "ORDER-\u00E9\uD83D\uDE00", true);
        expectEqual(PlatformBridge.takeCalls(), expected, "calls into Java from a native thread");
        expect(!NativeProbe.lookUpMissing(), "a missing method is not found");
        NativeProbe.callIntoJava("", "", "", "", "", false);
        expectEqual(PlatformBridge.takeCalls().size(), 4, "calls still work after a failed lookup");

        // exitApp ends the director at the main thread's next frame.
        onOtherThread(PlatformBridge::exitApp);
        expect(!NativeProbe.directorEnded(), "the director ends on the main thread");
        NativeProbe.runFrames(1);
        expect(NativeProbe.directorEnded(), "exitApp ends the director");

        System.out.println("java bridge test passed");
    }
}
