#pragma once

#include <string>

namespace tova {

// The channel SDK of the phone's Java side, for hosts that have none (the headless player, the
// desktop host, tests): registered in the JNI utility's in-process table, it answers
// "changeLogin" with `token` through the bridge's loginResult entry point (so the start scene
// hears "opopopopopopop" on the main thread, as on a phone), answers "sdkPay" with the paid
// product through the bridge's sdkPaySuccess entry point ("sdkPaySuccess" with the package
// number), shows nothing for "sdkexit", and keeps the channel user it is handed.
//
// Its payment mode plays what a real SDK or a faulty one may do with a payment: go through,
// be cancelled by the player or fail (the game hears nothing of either), be reported late
// (kLateSeconds of game time after the request), or be reported twice.
class ChannelSdkStandIn {
public:
    enum class PaymentMode { Pay, Cancel, Fail, Late, Twice };
    static constexpr float kLateSeconds = 5;

    // Install also starts in PaymentMode::Pay.
    static void install(const std::string& token);
    static void uninstall();
    static void setPaymentMode(PaymentMode mode);
    static PaymentMode paymentMode();
    // "pay", "cancel", "fail", "late" or "twice" (the hosts' option and the journey step).
    static bool paymentModeNamed(const std::string& name, PaymentMode& mode);

    // What the game asked of the SDK since install.
    static int loginRequests();
    static int exitRequests();
    static int paymentRequests();
    // The channel user id handed over by the last "setQihooUserInfo".
    static std::string channelUserId();
};

}  // namespace tova
