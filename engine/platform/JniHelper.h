#pragma once

#include <functional>
#include <string>
#include <vector>

#if TOVA_WITH_JNI
#include <jni.h>
#endif

namespace engine {

// One argument of a call into Java. Only the forms the game passes exist: booleans ("Z") and
// strings ("Ljava/lang/String;"). Texts are UTF-8; on their way into a JVM they become Java
// strings (invalid bytes turn into U+FFFD instead of reaching the JVM as broken modified UTF-8).
struct JniArg {
    enum class Type { Boolean, String };

    static JniArg boolean(bool value) { return JniArg{Type::Boolean, value, {}}; }
    static JniArg string(std::string text) { return JniArg{Type::String, false, std::move(text)}; }

    Type type = Type::Boolean;
    bool boolValue = false;
    std::string text;
};

// A Java object handed to the engine or made by it. Inside a JVM it is a JNI reference (owned
// ones, the instances the engine makes, are deleted with the object); without a JVM it is an
// object of the in-process table, known by its class.
class JniObject {
public:
    JniObject() = default;
    ~JniObject();
    JniObject(JniObject&& other) noexcept;
    JniObject& operator=(JniObject&& other) noexcept;
    JniObject(const JniObject&) = delete;
    JniObject& operator=(const JniObject&) = delete;

    // An object of the in-process table; `className` in either "a/b/C" or "a.b/C" form.
    static JniObject inProcess(const std::string& className);
#if TOVA_WITH_JNI
    // A reference the caller keeps (a native method's argument); it is not deleted here.
    static JniObject borrowed(jobject object);
    jobject get() const {
        return ref_;
    }
#endif

    bool isNull() const;
    // The class of an in-process object ("a/b/C"); empty for JVM objects.
    const std::string& className() const {
        return className_;
    }

private:
    friend class JniHelper;  // makes the owned instances
    void reset();

    std::string className_;
#if TOVA_WITH_JNI
    jobject ref_ = nullptr;
    bool owned_ = false;
#endif
};

// A method found by a lookup. `handler` is set when the in-process table provides it; inside a
// JVM `env`, `classID` and `methodID` are set (the class reference is deleted with the info).
struct JniMethodInfo {
    using Handler = std::function<void(const std::vector<JniArg>& args)>;

    JniMethodInfo() = default;
    ~JniMethodInfo();
    JniMethodInfo(JniMethodInfo&& other) noexcept;
    JniMethodInfo& operator=(JniMethodInfo&& other) noexcept;
    JniMethodInfo(const JniMethodInfo&) = delete;
    JniMethodInfo& operator=(const JniMethodInfo&) = delete;

    // Forgets the method (deleting the class reference).
    void reset();

    std::string className;  // "a/b/C"
    std::string methodName;
    std::string signature;
    Handler handler;
#if TOVA_WITH_JNI
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
#endif
};

// The engine's JNI utility. When the library was loaded by a JVM (JNI_OnLoad ran) every lookup
// and call goes to that JVM, attaching the calling thread when it is not attached yet. Otherwise
// lookups and calls go to a table of handlers that the host registers by class, method name and
// JVM signature. Either way a method that cannot be found is skipped with one log line, and so is
// a call whose arguments do not match the signature. Only void methods are called.
class JniHelper {
public:
    using Handler = JniMethodInfo::Handler;

    // In-process table. Class names may be given as "a/b/C" or "a.b/C"; "<init>" with "()V"
    // makes the class instantiable by newInstanceOfClassOf.
    static void registerHandler(const std::string& className, const std::string& methodName,
                                const std::string& signature, Handler handler);
    static void unregisterHandler(const std::string& className, const std::string& methodName,
                                  const std::string& signature);
    static void clearHandlers();

    static bool getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                    const char* methodName, const char* signature);
    // Calls the static method found by getStaticMethodInfo, on the thread that looked it up, with
    // `args` in the order of the signature. Java strings made for the call are deleted after it.
    static bool callStaticVoidMethod(const JniMethodInfo& info, const std::vector<JniArg>& args);

    // A new instance of the class of `object`, made with its no-argument constructor
    // ("<init>" "()V"); a null object when that fails.
    static JniObject newInstanceOfClassOf(const JniObject& object);
    // Calls the void instance method `methodName` `signature` of `target`.
    static bool callVoidMethod(const JniObject& target, const char* methodName,
                               const char* signature, const std::vector<JniArg>& args);

    // True when a JVM loaded the library and calls go to it.
    static bool hasJavaVM();

    // "a.b/C" and "a.b.C" become "a/b/C", the form the JVM's class lookup takes.
    static std::string normalizeClassName(const std::string& className);
    // The argument types of a void method signature ('Z' or 'S' for java.lang.String per
    // argument); false for a signature this utility cannot call.
    static bool parseVoidSignature(const std::string& signature, std::string& argTypes);

#if TOVA_WITH_JNI
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's environment, attaching the thread when needed (it is detached again
    // when the thread ends). Null without a JVM.
    static JNIEnv* getEnv();
    // A Java string read as UTF-8 (lone surrogates become U+FFFD); `isNull` tells a null string
    // from an empty one.
    static std::string jstringToUtf8(JNIEnv* env, jstring text, bool* isNull = nullptr);
    // A new local Java string of UTF-8 text; null when the JVM cannot make it.
    static jstring newJavaString(JNIEnv* env, const std::string& utf8);
#endif
};

// UTF-8 and UTF-16 conversions that never fail: malformed input turns into U+FFFD.
std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const char16_t* text, size_t length);

}  // namespace engine
