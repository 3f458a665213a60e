/*
 * Carries calls between the game and Java in both directions. Outgoing calls pack their arguments
 * to match a JNI signature and go through callStatic(). Incoming ones either queue a task for the
 * main thread, where notifications are posted and the director is ended, or store text in one of
 * two locked buffers that the getters copy out. Callbacks() alone calls back into Java on the
 * thread it was entered on.
 */
#include "platform/PlatformBridge.h"

#include <functional>
#include <mutex>
#include <vector>

#include "base/Value.h"
#include "data/TextCopy.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scheduler.h"

namespace tova {

namespace {

using engine::JniArg;

// The two buffers the Java side fills; nothing else in the game reads them. Written from Java
// threads, hence the lock.
struct Buffers {
    std::mutex mutex;
    char authorizationCode[PlatformBridge::kBufferSize] = {};
    char qid[PlatformBridge::kBufferSize] = {};
};

// Never destroyed, so a Java thread that calls in while the process is ending still finds a valid
// mutex.
Buffers& buffers() {
    static Buffers* kept = new Buffers();  // lives as long as the process
    return *kept;
}

// Takes the array by reference, so its size is fixed at compile time and a buffer of another size
// does not compile.
void store(char (&buffer)[PlatformBridge::kBufferSize], const char* text, const char* what) {
    const char* source = text ? text : "";
    std::lock_guard<std::mutex> lock(buffers().mutex);
    const size_t kept = copyText(buffer, source);
    // copyText() returns the bytes it kept, so anything but the terminator at that index means
    // text was lost. 300 ASCII bytes keep 255 and log a line; exactly 255 bytes end at source[255]
    // and log nothing.
    if (source[kept] != '\0') {
        engine::log("PlatformBridge: %s cut to %zu bytes", what, kept);
    }
}

// The signature must list the same types in the same order as `args`; a failed lookup drops the
// call without telling the caller.
void callStatic(const char* className, const char* method, const char* signature,
                const std::vector<JniArg>& args) {
    engine::JniMethodInfo info;
    if (engine::JniHelper::getStaticMethodInfo(info, className, method, signature)) {
        engine::JniHelper::callStaticVoidMethod(info, args);
    }
}

void onMainThread(std::function<void()> task) {
    engine::Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(task));
}

}  // namespace

void PlatformBridge::changeLogin(bool value) {
    callStatic(kPlatformBridgeClass, "changeLogin", "(Z)V", {JniArg::boolean(value)});
}

void PlatformBridge::sdkexit(bool value) {
    callStatic(kPlatformBridgeClass, "sdkexit", "(Z)V", {JniArg::boolean(value)});
}

void PlatformBridge::setQihooUserInfo(const std::string& uId, const std::string& uName,
                                      const std::string& uSex, const std::string& uArea) {
    callStatic(
        kSdkToolsClass, "setQihooUserInfo",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        {JniArg::string(uId), JniArg::string(uName), JniArg::string(uSex), JniArg::string(uArea)});
}

// Numbers travel as decimal text, so a price of 600 is sent as "600". The signature takes two
// booleans and then six strings, the order of the list below.
void PlatformBridge::sdkPay(int priceInHundredths, int productId, const std::string& payOrderId,
                            int playerId) {
    callStatic(kPlatformBridgeClass, "sdkPay",
               "(ZZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
               "Ljava/lang/String;Ljava/lang/String;)V",
               {JniArg::boolean(false), JniArg::boolean(true),
                JniArg::string(std::to_string(priceInHundredths)),
                JniArg::string(std::to_string(productId)), JniArg::string(""), JniArg::string(""),
                JniArg::string(payOrderId), JniArg::string(std::to_string(playerId))});
}

void PlatformBridge::loginResult(const char* token) {
    if (!token) {
        engine::log("PlatformBridge: loginResult without a token ignored");
        return;
    }
    // The task owns a copy of the text, because the JNI wrapper's string is gone once this entry
    // point returns and the task may run later.
    onMainThread([text = std::string(token)] {
        engine::NotificationCenter::getInstance()->postNotification("opopopopopopop",
                                                                    engine::String::create(text));
    });
}

void PlatformBridge::sdkPaySuccess(const char* text) {
    // Parsed before the hand-over, so only a number crosses threads and the Java text need not
    // outlive the call.
    const int package = engine::parseLeadingInt(text ? text : "");
    onMainThread([package] {
        engine::NotificationCenter::getInstance()->postNotification(
            "sdkPaySuccess", engine::Integer::create(package));
    });
}

void PlatformBridge::exitApp() {
    onMainThread([] { engine::Director::getInstance()->end(); });
}

void PlatformBridge::setauthorizationCode(const char* code) {
    store(buffers().authorizationCode, code, "authorization code");
}

void PlatformBridge::setQid(const char* qid) {
    store(buffers().qid, qid, "channel user id");
}

void PlatformBridge::setPackageName(const char*) {}

void PlatformBridge::newuserInfo(const char*) {}

// The object passed in only supplies its class; the progress call goes to the new instance, and is
// skipped when none could be made.
void PlatformBridge::Callbacks(const engine::JniObject& object) {
    engine::JniObject instance = engine::JniHelper::newInstanceOfClassOf(object);
    if (instance.isNull()) return;
    engine::JniHelper::callVoidMethod(instance, "onUpdateProgress", "(Ljava/lang/String;)V",
                                      {JniArg::string("xz")});
}

std::string PlatformBridge::authorizationCode() {
    // The returned string is built while the lock is held, so a reader gets one whole text and
    // never a half-written one.
    std::lock_guard<std::mutex> lock(buffers().mutex);
    return buffers().authorizationCode;
}

std::string PlatformBridge::qid() {
    std::lock_guard<std::mutex> lock(buffers().mutex);
    return buffers().qid;
}

}  // namespace tova
