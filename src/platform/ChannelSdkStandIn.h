#pragma once

#include <string>

namespace tova {

// The channel SDK of the phone's Java side, for hosts that have none (the headless player, the
// desktop host, tests): registered in the JNI utility's in-process table, it answers
// "changeLogin" with `token` through the bridge's loginResult entry point (so the start scene
// hears "opopopopopopop" on the main thread, as on a phone), shows nothing for "sdkexit", and
// takes the channel user and payment calls without acting on them.
class ChannelSdkStandIn {
public:
    static void install(const std::string& token);
    static void uninstall();

    // What the game asked of the SDK since install.
    static int loginRequests();
    static int exitRequests();
    // The channel user id handed over by the last "setQihooUserInfo".
    static std::string channelUserId();
};

}  // namespace tova
