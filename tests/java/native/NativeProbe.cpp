// Test-only natives of com.brightOak.tova.NativeProbe, linked into the test's copy of the library.
#include <jni.h>

#include <string>
#include <thread>
#include <vector>

#include "base/Value.h"
#include "platform/JniHelper.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformBridge.h"
#include "scene/Director.h"

namespace {

using engine::JniHelper;

// Observes notifications on the main thread and keeps one line per post.
class PostRecorder : public engine::Ref {
public:
    // The lambda keeps its own copy of the name, because the string passed in is gone by the time
    // a post arrives.
    void observe(const std::string& name) {
        engine::NotificationCenter::getInstance()->addObserver(
            this, name,
            [this, name](engine::Ref* object) { lines.push_back(describe(name, object)); });
    }
    // Lines stay in order of arrival until `takePosts` swaps them out.
    std::vector<std::string> lines;

private:
    // Turns a post into "name|kind|value", for example "X|Integer|5" for an Integer of 5 posted
    // under X. A null object fails both casts, since `dynamic_cast` of null gives null, and ends
    // as "|none|".
    static std::string describe(const std::string& name, engine::Ref* object) {
        if (auto* text = dynamic_cast<engine::String*>(object)) {
            return name + "|String|" + std::string(text->str());
        }
        if (auto* number = dynamic_cast<engine::Integer*>(object)) {
            return name + "|Integer|" + std::to_string(number->getValue());
        }
        return name + (object ? "|other|" : "|none|");
    }
};

// Created on first use and never deleted, so the `this` held by the observer lambdas stays valid
// as long as the process runs.
PostRecorder& recorder() {
    static PostRecorder* kept = new PostRecorder();
    return *kept;
}

std::string text(JNIEnv* env, jstring value) {
    return JniHelper::jstringToUtf8(env, value);
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_brightOak_tova_NativeProbe_observe(JNIEnv* env, jclass,
                                                                   jstring name) {
    recorder().observe(text(env, name));
}

JNIEXPORT jobjectArray JNICALL Java_com_brightOak_tova_NativeProbe_takePosts(JNIEnv* env, jclass) {
    std::vector<std::string> lines;
    // The swap empties the recorder before the array is built, so a line is handed to Java once
    // and a second call returns only newer posts.
    lines.swap(recorder().lines);
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array =
        env->NewObjectArray(static_cast<jsize>(lines.size()), stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    // If the array cannot be allocated, the loop is skipped and null goes back to Java with the
    // allocation error pending.
    for (size_t i = 0; array && i < lines.size(); ++i) {
        jstring line = JniHelper::newJavaString(env, lines[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), line);
        // Local references otherwise live until the native method returns, so releasing each line
        // keeps their number from growing with the posts.
        env->DeleteLocalRef(line);
    }
    return array;
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_NativeProbe_runFrames(JNIEnv*, jclass, jint frames) {
    engine::Director::getInstance()->stepFrames(frames);
}

JNIEXPORT jboolean JNICALL Java_com_brightOak_tova_NativeProbe_directorEnded(JNIEnv*, jclass) {
    return engine::Director::getInstance()->hasEnded() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL Java_com_brightOak_tova_NativeProbe_authorizationCode(JNIEnv* env,
                                                                                jclass) {
    return JniHelper::newJavaString(env, tova::PlatformBridge::authorizationCode());
}

JNIEXPORT jstring JNICALL Java_com_brightOak_tova_NativeProbe_qid(JNIEnv* env, jclass) {
    return JniHelper::newJavaString(env, tova::PlatformBridge::qid());
}

JNIEXPORT void JNICALL Java_com_brightOak_tova_NativeProbe_callIntoJava(JNIEnv* env, jclass,
                                                                        jstring uId, jstring uName,
                                                                        jstring uSex, jstring uArea,
                                                                        jstring orderId,
                                                                        jboolean fromNativeThread) {
    // Converted up front because `env` and the `jstring` references belong to the calling thread;
    // the lambda may run on another one and must touch only C++ strings.
    const std::string user[] = {text(env, uId), text(env, uName), text(env, uSex),
                                text(env, uArea)};
    const std::string order = text(env, orderId);
    // Captures by reference, which holds because both branches finish the calls before `user` and
    // `order` go out of scope.
    const auto calls = [&user, &order] {
        tova::PlatformBridge::changeLogin(false);
        tova::PlatformBridge::sdkexit(false);
        tova::PlatformBridge::setQihooUserInfo(user[0], user[1], user[2], user[3]);
        tova::PlatformBridge::sdkPay(1200, 3, order, 77);
    };
    if (fromNativeThread) {
        std::thread caller(calls);  // attached by the JNI utility, detached when it ends
        // Waiting here also means that all four Java calls are done when the native method
        // returns.
        caller.join();
    } else {
        calls();
    }
}

JNIEXPORT jboolean JNICALL Java_com_brightOak_tova_NativeProbe_lookUpMissing(JNIEnv*, jclass) {
    // One lookup misses the method in an existing class, the other misses the class. A failed JNI
    // lookup raises a Java exception, and another lookup must not run with one pending, so the
    // second call also depends on the first having cleared it.
    engine::JniMethodInfo info;
    const bool method = JniHelper::getStaticMethodInfo(
        info, tova::PlatformBridge::kPlatformBridgeClass, "nothere", "(Z)V");
    const bool type =
        JniHelper::getStaticMethodInfo(info, "com.brightOak.tova/Nowhere", "changeLogin", "(Z)V");
    // True means that one of the two names was found after all.
    return method || type ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
