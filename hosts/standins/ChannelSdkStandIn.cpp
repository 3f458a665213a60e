#include "ChannelSdkStandIn.h"

#include "platform/JniHelper.h"
#include "platform/PlatformBridge.h"

namespace tova {

namespace {

struct State {
    std::string token;
    int logins = 0;
    int exits = 0;
    int payments = 0;
    std::string userId;
};

State& state() {
    static State* kept = new State();  // the JNI table may call it until the process ends
    return *kept;
}

const char* const kUserInfoSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";
const char* const kPaySignature =
    "(ZZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
    "String;Ljava/lang/String;)V";

}  // namespace

void ChannelSdkStandIn::install(const std::string& token) {
    state() = State();
    state().token = token;
    using engine::JniArg;
    using engine::JniHelper;
    JniHelper::registerHandler(PlatformBridge::kPlatformBridgeClass, "changeLogin", "(Z)V",
                               [](const std::vector<JniArg>&) {
                                   ++state().logins;
                                   PlatformBridge::loginResult(state().token.c_str());
                               });
    JniHelper::registerHandler(PlatformBridge::kPlatformBridgeClass, "sdkexit", "(Z)V",
                               [](const std::vector<JniArg>&) { ++state().exits; });
    JniHelper::registerHandler(PlatformBridge::kSdkToolsClass, "setQihooUserInfo",
                               kUserInfoSignature, [](const std::vector<JniArg>& args) {
                                   if (!args.empty()) state().userId = args[0].text;
                               });
    // The payment always goes through: it reports the product (the package number) as paid.
    JniHelper::registerHandler(
        PlatformBridge::kPlatformBridgeClass, "sdkPay", kPaySignature,
        [](const std::vector<JniArg>& args) {
            ++state().payments;
            PlatformBridge::sdkPaySuccess(args.size() > 3 ? args[3].text.c_str() : nullptr);
        });
}

void ChannelSdkStandIn::uninstall() {
    using engine::JniHelper;
    JniHelper::unregisterHandler(PlatformBridge::kPlatformBridgeClass, "changeLogin", "(Z)V");
    JniHelper::unregisterHandler(PlatformBridge::kPlatformBridgeClass, "sdkexit", "(Z)V");
    JniHelper::unregisterHandler(PlatformBridge::kSdkToolsClass, "setQihooUserInfo",
                                 kUserInfoSignature);
    JniHelper::unregisterHandler(PlatformBridge::kPlatformBridgeClass, "sdkPay", kPaySignature);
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
