#pragma once

#include <string>

namespace tova {

// The channel SDK of the phone's Java side, for hosts that have none (the headless player, the
// desktop host, tests): registered in the JNI utility's in-process table, it answers
// "changeLogin" with `token` through the bridge's loginResult entry point (so the start scene
// hears "opopopopopopop" on the main thread, as on a phone), answers "sdkPay" with the paid
// product through the bridge's sdkPaySuccess entry point ("sdkPaySuccess" with the package
// number), shows nothing for "sdkexit", and keeps the channel user it is handed.
class ChannelSdkStandIn {
public:
    static void install(const std::string& token);
    static void uninstall();

    // What the game asked of the SDK since install.
    static int loginRequests();
    static int exitRequests();
    static int paymentRequests();
    // The channel user id handed over by the last "setQihooUserInfo".
    static std::string channelUserId();
};

}  // namespace tova
