/*
 * Answers the game's channel SDK calls from in-process JNI handlers instead of Java. The handlers
 * capture nothing and read one process-wide state when they are called, so a new payment mode
 * applies from the next payment without registering again. Login and payment handlers call back
 * into PlatformBridge, at once or, for a late payment, from a scheduler timer. The accessors read
 * the same state, which install replaces as a whole.
 */
#include "ChannelSdkStandIn.h"

#include "base/Ref.h"
#include "platform/JniHelper.h"
#include "platform/Log.h"
#include "platform/PlatformBridge.h"
#include "scene/Director.h"
#include "scene/Scheduler.h"

namespace tova {

namespace {

struct State {
    std::string token;
    int logins = 0;
    int exits = 0;
    int payments = 0;
    std::string userId;
    ChannelSdkStandIn::PaymentMode mode = ChannelSdkStandIn::PaymentMode::Pay;
};

// The owner of the late reports' timers (a Ref the scheduler can key them by).
struct LateReports : engine::Ref {
    int next = 0;
};

// Never freed, so the owner pointer handed to the scheduler stays valid for as long as a timer is
// pending.
LateReports& lateReports() {
    static LateReports* kept = new LateReports();
    return *kept;
}

State& state() {
    static State* kept = new State();  // the JNI table may call it until the process ends
    return *kept;
}

const char* const kUserInfoSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
// Two booleans come before the six strings, so in the handler's arguments index 2 is the first
// string and index 3 the second.
const char* const kPaySignature =
    "(ZZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
    "String;Ljava/lang/String;)V";

}  // namespace

void ChannelSdkStandIn::install(const std::string& token) {
    // Clears the counts, the user id and the mode of an earlier install; the token has to be
    // stored after this, or it would be wiped too.
    state() = State();
    state().token = token;
    using engine::JniArg;
    using engine::JniHelper;
    JniHelper::registerHandler(PlatformBridge::kPlatformBridgeClass, "changeLogin", "(Z)V",
                               [](const std::vector<JniArg>&) {
                                   // Counted before the answer, so whatever loginResult runs
                                   // already sees this request in loginRequests().
                                   ++state().logins;
                                   PlatformBridge::loginResult(state().token.c_str());
                               });
    JniHelper::registerHandler(PlatformBridge::kPlatformBridgeClass, "sdkexit", "(Z)V",
                               [](const std::vector<JniArg>&) { ++state().exits; });
    JniHelper::registerHandler(PlatformBridge::kSdkToolsClass, "setQihooUserInfo",
                               kUserInfoSignature, [](const std::vector<JniArg>& args) {
                                   if (!args.empty()) state().userId = args[0].text;
                               });
    // A payment that goes through reports the product (the package number) as paid.
    JniHelper::registerHandler(
        PlatformBridge::kPlatformBridgeClass, "sdkPay", kPaySignature,
        [](const std::vector<JniArg>& args) {
            // Counts requests, not successes: a cancelled or failed payment adds one, and a
            // payment reported twice still adds only one.
            ++state().payments;
            const std::string product = args.size() > 3 ? args[3].text : std::string();
            switch (state().mode) {
                case PaymentMode::Pay:
                    PlatformBridge::sdkPaySuccess(product.c_str());
                    break;
                case PaymentMode::Cancel:
                    engine::log("channel SDK stand-in: the player cancelled the payment");
                    break;
                case PaymentMode::Fail:
                    engine::log("channel SDK stand-in: the payment failed");
                    break;
                case PaymentMode::Late: {
                    LateReports& owner = lateReports();
                    // The product is captured by value because the timer fires after this handler
                    // has returned. The running number gives each report its own key under the
                    // shared owner: two late payments become "late-payment-0" and
                    // "late-payment-1". Install does not reset it.
                    engine::Director::getInstance()->getScheduler()->schedule(
                        [product](float) { PlatformBridge::sdkPaySuccess(product.c_str()); },
                        &owner, "late-payment-" + std::to_string(owner.next++), 0, 0, kLateSeconds,
                        false);
                    break;
                }
                case PaymentMode::Twice:
                    PlatformBridge::sdkPaySuccess(product.c_str());
                    PlatformBridge::sdkPaySuccess(product.c_str());
                    break;
            }
        });
}

// Removes the handlers by the same class, name and signature they were registered with. The state
// stays, so the counts and the user id can still be read afterwards.
void ChannelSdkStandIn::uninstall() {
    using engine::JniHelper;
    JniHelper::unregisterHandler(PlatformBridge::kPlatformBridgeClass, "changeLogin", "(Z)V");
    JniHelper::unregisterHandler(PlatformBridge::kPlatformBridgeClass, "sdkexit", "(Z)V");
    JniHelper::unregisterHandler(PlatformBridge::kSdkToolsClass, "setQihooUserInfo",
                                 kUserInfoSignature);
    JniHelper::unregisterHandler(PlatformBridge::kPlatformBridgeClass, "sdkPay", kPaySignature);
}

void ChannelSdkStandIn::setPaymentMode(PaymentMode mode) {
    state().mode = mode;
}

ChannelSdkStandIn::PaymentMode ChannelSdkStandIn::paymentMode() {
    return state().mode;
}

// The match is exact and case-sensitive; on an unknown name `mode` keeps the caller's value.
bool ChannelSdkStandIn::paymentModeNamed(const std::string& name, PaymentMode& mode) {
    static const std::pair<const char*, PaymentMode> kNames[] = {
        {"pay", PaymentMode::Pay},   {"cancel", PaymentMode::Cancel}, {"fail", PaymentMode::Fail},
        {"late", PaymentMode::Late}, {"twice", PaymentMode::Twice},
    };
    for (const auto& [text, value] : kNames)
        if (name == text) {
            mode = value;
            return true;
        }
    return false;
}

int ChannelSdkStandIn::loginRequests() {
    return state().logins;
}

int ChannelSdkStandIn::exitRequests() {
    return state().exits;
}

int ChannelSdkStandIn::paymentRequests() {
    return state().payments;
}

std::string ChannelSdkStandIn::channelUserId() {
    return state().userId;
}

}  // namespace tova
