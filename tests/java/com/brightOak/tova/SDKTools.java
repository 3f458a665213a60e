package com.brightOak.tova;

// The channel SDK helper the library hands the registered channel user to.
public class SDKTools {
    public static void setQihooUserInfo(String uId, String uName, String uSex, String uArea) {
        PlatformBridge.record("setQihooUserInfo(" + uId + "," + uName + "," + uSex + "," + uArea
                              + ")");
    }
}
