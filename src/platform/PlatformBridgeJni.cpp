// The native methods of com.brightOak.tova.PlatformBridge. Each reads its arguments and hands over
// to PlatformBridge; nothing here trusts what Java passes (null strings, broken UTF-16).
#if TOVA_WITH_JNI

#include <jni.h>

#include <string>

#include "platform/JniHelper.h"
#include "platform/PlatformBridge.h"

namespace {

// Runs `entry` with the text of a Java string (nullptr for a Java null).
template <class Entry>
void withText(JNIEnv* env, jstring text, Entry entry) {
    bool isNull = true;
    const std::string utf8 = engine::JniHelper::jstringToUtf8(env, text, &isNull);
    entry(isNull ? nullptr : utf8.c_str());
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_loginResult(JNIEnv* env, jclass,
                                                                          jstring token) {
    withText(env, token, tova::PlatformBridge::loginResult);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_sdkPaySuccess(JNIEnv* env, jclass,
                                                                            jstring package) {
    withText(env, package, tova::PlatformBridge::sdkPaySuccess);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_exitApp(JNIEnv*, jclass) {
    tova::PlatformBridge::exitApp();
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_setauthorizationCode(JNIEnv* env,
                                                                                   jclass,
                                                                                   jstring code) {
    withText(env, code, tova::PlatformBridge::setauthorizationCode);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_setQid(JNIEnv* env, jclass,
                                                                     jstring qid) {
    withText(env, qid, tova::PlatformBridge::setQid);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_setPackageName(JNIEnv* env, jclass,
                                                                             jstring name) {
    withText(env, name, tova::PlatformBridge::setPackageName);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_newuserInfo(JNIEnv* env, jclass,
                                                                          jstring info) {
    withText(env, info, tova::PlatformBridge::newuserInfo);
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_PlatformBridge_Callbacks(JNIEnv*, jclass,
                                                                        jobject object) {
    tova::PlatformBridge::Callbacks(engine::JniObject::borrowed(object));
}

}  // extern "C"

#endif  // TOVA_WITH_JNI
