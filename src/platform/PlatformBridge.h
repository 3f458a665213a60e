#pragma once

#include <string>

#include "platform/JniHelper.h"

namespace tova {

// The game's side of the JNI boundary with the app's Java classes PlatformBridge and SDKTools.
//
// Calls into Java go through the engine's JNI utility; a method it cannot find is skipped.
// The entry points below are what the native methods of PlatformBridge do once their arguments are
// read (texts as UTF-8, a Java null as nullptr); hosts without a JVM call them directly. They may
// run on any thread: whatever touches the engine or the data store is handed to the main thread.
class PlatformBridge {
public:
    static constexpr const char* kPlatformBridgeClass = "com.brightOak.tova/PlatformBridge";
    static constexpr const char* kSdkToolsClass = "com.brightOak.tova/SDKTools";
    static constexpr size_t kBufferSize = 256;  // the authorization code and the channel user id

    // --- calls into Java -----------------------------------------------------------------------
    // Starts the channel SDK's login.
    static void changeLogin(bool value);
    // Shows the SDK's exit dialog.
    static void sdkexit(bool value);
    // Hands the registered channel user to the SDK.
    static void setQihooUserInfo(const std::string& uId, const std::string& uName,
                                 const std::string& uSex, const std::string& uArea);
    // Starts the SDK's payment of an order: the price in hundredths, the product, the order id of
    // the account service and the player.
    static void sdkPay(int priceInHundredths, int productId, const std::string& payOrderId,
                       int playerId);

    // --- entry points ----------------------------------------------------------------------------
    // Posts "opopopopopopop" with the token (an engine string) on the main thread. A null token is
    // no login and posts nothing.
    static void loginResult(const char* token);
    // Posts "sdkPaySuccess" with the leading decimal number of the text (0 when there is none, or
    // for a null text) as an engine integer, on the main thread.
    static void sdkPaySuccess(const char* text);
    // Ends the director on the main thread, which ends the app.
    static void exitApp();
    // Keep the text in their buffers, cut to 255 bytes on a character boundary; null stores "".
    static void setauthorizationCode(const char* code);
    static void setQid(const char* qid);
    // The Java side reports these; the game has no use for them.
    static void setPackageName(const char* name);
    static void newuserInfo(const char* info);
    // Makes a new instance of the object's class ("<init>" "()V") and calls its
    // "onUpdateProgress" "(Ljava/lang/String;)V" with "xz". Runs on the calling thread, which owns
    // the object's reference.
    static void Callbacks(const engine::JniObject& object);

    // What the buffers hold.
    static std::string authorizationCode();
    static std::string qid();
};

}  // namespace tova
