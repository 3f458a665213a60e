package com.brightOak.tova;

import java.util.ArrayList;
import java.util.List;

// The app's bridge class as the native library sees it: the native entry points, and the static
// methods the library calls, which here only record how they were called.
public class PlatformBridge {
    static final List<String> calls = new ArrayList<>();

    public static native void loginResult(String token);
    public static native void sdkPaySuccess(String packageNumber);
    public static native void exitApp();
    public static native void setauthorizationCode(String code);
    public static native void setQid(String qid);
    public static native void setPackageName(String name);
    public static native void newuserInfo(String info);
    public static native void Callbacks(Object object);

    static void record(String call) {
        synchronized (calls) {
            calls.add(call);
        }
    }

    static List<String> takeCalls() {
        synchronized (calls) {
            List<String> taken = new ArrayList<>(calls);
            calls.clear();
            return taken;
        }
    }

    public static void changeLogin(boolean value) {
        record("changeLogin(" + value + ")");
    }

    public static void sdkexit(boolean value) {
        record("sdkexit(" + value + ")");
    }

    public static void sdkPay(boolean a, boolean b, String price, String productId, String c,
                              String d, String orderId, String playerId) {
        record("sdkPay(" + a + "," + b + "," + price + "," + productId + "," + c + "," + d + ","
               + orderId + "," + playerId + ")");
    }
}
