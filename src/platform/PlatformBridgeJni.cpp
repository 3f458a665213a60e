// The native methods of com.brightOak.tova.PlatformBridge. Each reads its arguments and hands over
// to PlatformBridge; nothing here trusts what Java passes (null strings, broken UTF-16), and no
// C++ exception unwinds into the Java frames (which is undefined): each is caught and logged here.
#if TOVA_WITH_JNI

#include <jni.h>

#include <exception>
#include <string>

#include "platform/JniHelper.h"
#include "platform/Log.h"
#include "platform/PlatformBridge.h"

namespace {

// Runs one entry point; what it throws ends at the boundary, with a log line naming it.
template <class Body>
void guarded(const char* entryPoint, Body body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        engine::log("PlatformBridge.%s: %s", entryPoint, e.what());
    } catch (...) {
        engine::log("PlatformBridge.%s: unknown exception", entryPoint);
    }
}

// Runs `entry` with the text of a Java string (nullptr for a Java null).
template <class Entry>
void withText(const char* entryPoint, JNIEnv* env, jstring text, Entry entry) noexcept {
    guarded(entryPoint, [&] {
        bool isNull = true;
        const std::string utf8 = engine::JniHelper::jstringToUtf8(env, text, &isNull);
        entry(isNull ? nullptr : utf8.c_str());
    });
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_loginResult(JNIEnv* env, jclass,
                                                                          jstring token) {
    withText("loginResult", env, token, tova::PlatformBridge::loginResult);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_sdkPaySuccess(JNIEnv* env, jclass,
                                                                            jstring package) {
    withText("sdkPaySuccess", env, package, tova::PlatformBridge::sdkPaySuccess);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_exitApp(JNIEnv*, jclass) {
    guarded("exitApp", [] { tova::PlatformBridge::exitApp(); });
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_setauthorizationCode(JNIEnv* env,
                                                                                   jclass,
                                                                                   jstring code) {
    withText("setauthorizationCode", env, code, tova::PlatformBridge::setauthorizationCode);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_setQid(JNIEnv* env, jclass,
                                                                     jstring qid) {
    withText("setQid", env, qid, tova::PlatformBridge::setQid);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_setPackageName(JNIEnv* env, jclass,
                                                                             jstring name) {
    withText("setPackageName", env, name, tova::PlatformBridge::setPackageName);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_newuserInfo(JNIEnv* env, jclass,
                                                                          jstring info) {
    withText("newuserInfo", env, info, tova::PlatformBridge::newuserInfo);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_Callbacks(JNIEnv*, jclass,
                                                                        jobject object) {
    guarded("Callbacks",
            [object] { tova::PlatformBridge::Callbacks(engine::JniObject::borrowed(object)); });
}

}  // extern "C"

#endif  // TOVA_WITH_JNI
