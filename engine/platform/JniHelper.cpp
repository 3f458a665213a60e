/*
 * Routes void Java calls either into a JVM or to handlers the host registers in a process-wide
 * table. A stored JVM pointer, set when the JVM loads the library, decides where static lookups
 * go; instance calls follow what the object holds, a JNI reference or just a class name. Both
 * routes check the arguments against the signature before anything is called. On the JVM route
 * texts pass through the UTF-16 conversions here, pending exceptions are cleared and logged after
 * the calls that may throw, and local references are deleted by hand. Threads are attached on
 * demand and detached when they end.
 */
#include "platform/JniHelper.h"

#include <atomic>
#include <climits>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/Log.h"

namespace engine {

namespace {

using Handler = JniHelper::Handler;
using HandlerKey = std::tuple<std::string, std::string, std::string>;  // class, method, signature

// Keys hold the class name in its slash form. Registration normalizes it but findHandler does not,
// so whoever looks up must pass a name that is already normalized, as JniObject::inProcess and
// getStaticMethodInfo do.
struct HandlerTable {
    std::mutex mutex;  // hosts register on their thread, calls may come from any thread
    std::map<HandlerKey, Handler> handlers;
};

// The table is allocated once and not deleted, so it can still be used by code that runs while
// other static objects are being destroyed at exit.
HandlerTable& handlerTable() {
    static HandlerTable* table = new HandlerTable();
    return *table;
}

// A copy, so that a handler may register or unregister handlers while it runs.
Handler findHandler(const std::string& className, const std::string& methodName,
                    const std::string& signature) {
    HandlerTable& table = handlerTable();
    // The lock covers just the search and the copy. std::mutex is not recursive, so a handler
    // running under it would deadlock on its first registerHandler call.
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.handlers.find(HandlerKey(className, methodName, signature));
    return it == table.handlers.end() ? Handler() : it->second;
}

// Checks the arguments against the signature's types; logs and refuses a mismatch.
bool argsMatch(const std::string& className, const std::string& methodName,
               const std::string& signature, const std::vector<JniArg>& args,
               std::string& argTypes) {
    if (!JniHelper::parseVoidSignature(signature, argTypes)) {
        log("JniHelper: cannot call %s.%s%s: unsupported signature", className.c_str(),
            methodName.c_str(), signature.c_str());
        return false;
    }
    // Comparing the counts first keeps argTypes[i] in range below. For "(ZLjava/lang/String;)V"
    // argTypes is "ZS", which takes a boolean followed by a string and nothing else.
    bool match = argTypes.size() == args.size();
    for (size_t i = 0; match && i < args.size(); ++i) {
        match = (argTypes[i] == 'Z') == (args[i].type == JniArg::Type::Boolean);
    }
    if (!match) {
        log("JniHelper: arguments do not match %s.%s%s", className.c_str(), methodName.c_str(),
            signature.c_str());
    }
    return match;
}

// Decodes one sequence per round and appends to `out`. For E2 82 AC the lead gives 2, the next
// byte makes it 0x82 and the last 0x20AC, the euro sign.
void decodeUtf8(const std::string& in, std::u16string& out) {
    const auto byteAt = [&in](size_t i) { return static_cast<unsigned char>(in[i]); };
    size_t i = 0;
    while (i < in.size()) {
        const unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Stays 0 for bytes that cannot start a sequence: stray continuation bytes 80 to BF, C0,
        // C1 and F5 to FF. Such a byte becomes one U+FFFD by itself.
        int continuations = 0;
        char32_t code = 0;
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        }
        size_t next = i + 1;
        int taken = 0;
        while (continuations > 0 && taken < continuations && next < in.size()) {
            const unsigned char c = byteAt(next);
            // The narrowed range applies to the first continuation byte only. ED A0 80, an encoded
            // surrogate, stops here at A0, and A0 and 80 then count as stray bytes, so three
            // U+FFFD come out.
            if (c < (taken == 0 ? low : 0x80) || c > (taken == 0 ? high : 0xBF)) break;
            code = (code << 6) | (c & 0x3F);
            ++next;
            ++taken;
        }
        if (continuations == 0 || taken < continuations) {
            out.push_back(u'\uFFFD');  // one replacement for the malformed sequence's valid prefix
        } else if (code >= 0x10000) {
            // Splits the code into a surrogate pair. U+1F600 leaves 0xF600, whose upper ten bits
            // 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        // Continues at the first byte that was not taken, so a valid character after a broken
        // sequence survives: E2 82 41 gives U+FFFD and then "A". `next` is at least i + 1, so the
        // loop always advances.
        i = next;
    }
}

// Expects a code point up to 0x10FFFF that is no surrogate; it does not check this, and
// utf16ToUtf8 replaces lone surrogates before calling. Example: 0xE9 becomes C3 A9.
void appendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

#if TOVA_WITH_JNI

// Null means there is no JVM and static lookups use the handler table. It is atomic because any
// thread may read it.
std::atomic<JavaVM*> g_vm{nullptr};
// The class loader of the thread that loaded the library. Threads the engine attaches itself
// only see the system loader through FindClass, which does not know the app's classes.
jobject g_classLoader = nullptr;
// A method ID is not a reference, so unlike the loader it needs no global reference.
// keepClassLoader sets both together, and findClass uses them only when both are there.
jmethodID g_loadClass = nullptr;

// Detaches a thread that the engine attached, when the thread ends.
struct ThreadAttachment {
    // Set by getEnv after it attached the thread itself. It stays null on threads that already
    // belonged to the JVM, which must not be detached here.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment t_attachment;

// Clears a pending Java exception so that later JNI calls stay legal, and logs what failed with
// the exception's text.
bool clearException(JNIEnv* env, const std::string& what) {
    if (!env->ExceptionCheck()) return false;
    // The order matters: the exception has to be fetched before it is cleared, and cleared before
    // FindClass and the calls after it, which are not allowed while one is pending.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string description = "a Java exception";
    jclass objectClass = thrown ? env->FindClass("java/lang/Object") : nullptr;
    jmethodID toString =
        objectClass ? env->GetMethodID(objectClass, "toString", "()Ljava/lang/String;") : nullptr;
    jobject text = toString ? env->CallObjectMethod(thrown, toString) : nullptr;
    // toString may throw as well. That second exception is dropped and the general description
    // stays in the log line.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (text) {
        description = JniHelper::jstringToUtf8(env, static_cast<jstring>(text));
    }
    // A natively attached thread has no Java frame to return to, so local references would pile up
    // until it detaches unless they are deleted here.
    for (jobject ref : {static_cast<jobject>(thrown), static_cast<jobject>(objectClass), text}) {
        if (ref) env->DeleteLocalRef(ref);
    }
    log("JniHelper: %s failed: %s", what.c_str(), description.c_str());
    return true;
}

// Returns a local reference that the caller must delete, or null with no exception left pending.
// Without a kept loader it falls back to FindClass, which takes the slash form.
jclass findClass(JNIEnv* env, const std::string& slashName) {
    if (g_classLoader && g_loadClass) {
        // ClassLoader.loadClass wants the dotted name, so "a/b/C" becomes "a.b.C".
        std::string dotted = slashName;
        for (char& c : dotted) {
            if (c == '/') c = '.';
        }
        jstring name = JniHelper::newJavaString(env, dotted);
        jobject found = name ? env->CallObjectMethod(g_classLoader, g_loadClass, name) : nullptr;
        if (name) env->DeleteLocalRef(name);
        // clearException stands first so that it runs whatever `found` is; the result of a call
        // that threw must not be used.
        if (!clearException(env, "loading class " + slashName) && found) {
            return static_cast<jclass>(found);
        }
        if (found) env->DeleteLocalRef(found);
        return nullptr;
    }
    jclass found = env->FindClass(slashName.c_str());
    if (clearException(env, "finding class " + slashName)) return nullptr;
    return found;
}

// The jvalues of a call; the Java strings made for it go to `locals` for deletion.
bool makeJavaArgs(JNIEnv* env, const std::vector<JniArg>& args, std::vector<jvalue>& values,
                  std::vector<jobject>& locals) {
    // Gives each argument its slot, so values[i] belongs to args[i]. `locals` holds strings only
    // and can be shorter.
    values.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].type == JniArg::Type::Boolean) {
            values[i].z = args[i].boolValue ? JNI_TRUE : JNI_FALSE;
            continue;
        }
        jstring text = JniHelper::newJavaString(env, args[i].text);
        // The strings made so far are already in `locals`, so the caller has to run deleteLocals
        // after a failure too.
        if (!text) return false;
        locals.push_back(text);
        values[i].l = text;
    }
    return true;
}

void deleteLocals(JNIEnv* env, std::vector<jobject>& locals) {
    for (jobject ref : locals) env->DeleteLocalRef(ref);
    locals.clear();
}

// Keeps the context class loader of the loading thread, for the class lookups of later threads.
void keepClassLoader(JNIEnv* env) {
    std::vector<jobject> locals;
    // Notes each reference that is not null as it is made, so the single deleteLocals at the end
    // covers every path through the function.
    const auto local = [&locals](jobject ref) {
        if (ref) locals.push_back(ref);
        return ref;
    };
    jclass threadClass = static_cast<jclass>(local(env->FindClass("java/lang/Thread")));
    jclass loaderClass =
        threadClass ? static_cast<jclass>(local(env->FindClass("java/lang/ClassLoader"))) : nullptr;
    jmethodID current = nullptr, getLoader = nullptr, loadClass = nullptr;
    if (loaderClass) {
        current = env->GetStaticMethodID(threadClass, "currentThread", "()Ljava/lang/Thread;");
        getLoader =
            env->GetMethodID(threadClass, "getContextClassLoader", "()Ljava/lang/ClassLoader;");
        loadClass =
            env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    }
    jobject loader = nullptr;
    if (!env->ExceptionCheck() && current && getLoader && loadClass) {
        jobject thread = local(env->CallStaticObjectMethod(threadClass, current));
        if (thread && !env->ExceptionCheck()) {
            loader = local(env->CallObjectMethod(thread, getLoader));
        }
    }
    // Also clears whatever a failed step above left pending, so that JNI_OnLoad does not return
    // with an exception.
    if (!clearException(env, "reading the class loader") && loader) {
        // The local reference dies when JNI_OnLoad returns; only a global one can be used later
        // and from other threads.
        g_classLoader = env->NewGlobalRef(loader);
        g_loadClass = loadClass;
    }
    deleteLocals(env, locals);
}

#endif  // TOVA_WITH_JNI

}  // namespace

// --- UTF conversions -----------------------------------------------------------------------------

std::u16string utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    // The byte count is enough room: no sequence yields more UTF-16 units than it has bytes, as
    // even four bytes give just two units.
    out.reserve(utf8.size());
    decodeUtf8(utf8, out);
    return out;
}

// `length` counts UTF-16 units, not characters, and the text needs no terminator. A null `text`
// gives an empty string.
std::string utf16ToUtf8(const char16_t* text, size_t length) {
    std::string out;
    if (!text) return out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        // The check of i + 1 keeps the read inside the text; a high surrogate in last place falls
        // through to the replacement below. D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
        // U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                           (static_cast<char32_t>(text[i + 1]) - 0xDC00),
                       out);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(0xFFFD, out);  // a lone surrogate
        } else {
            appendUtf8(unit, out);
        }
    }
    return out;
}

// --- JniObject and JniMethodInfo -----------------------------------------------------------------

JniObject::~JniObject() {
    reset();
}

// Deletes the reference only when it is owned; a borrowed one is just forgotten. JNI local
// references belong to the thread that made them, so an owned object has to be reset or destroyed
// on that thread.
void JniObject::reset() {
    className_.clear();
#if TOVA_WITH_JNI
    if (owned_ && ref_) {
        if (JNIEnv* env = JniHelper::getEnv()) env->DeleteLocalRef(ref_);
    }
    ref_ = nullptr;
    owned_ = false;
#endif
}

// The default member initializers run first, so the reset() inside the assignment finds an empty
// object and deletes nothing.
JniObject::JniObject(JniObject&& other) noexcept {
    *this = std::move(other);
}

JniObject& JniObject::operator=(JniObject&& other) noexcept {
    // Without this check, reset() would delete the very reference that is about to be moved.
    if (this == &other) return *this;
    reset();
    className_ = std::move(other.className_);
    // A moved-from string may hold anything; clearing it makes isNull() true for the source.
    // Dropping the source's reference below keeps it from being deleted twice.
    other.className_.clear();
#if TOVA_WITH_JNI
    ref_ = other.ref_;
    owned_ = other.owned_;
    other.ref_ = nullptr;
    other.owned_ = false;
#endif
    return *this;
}

// Normalizing here makes className() match the table's keys directly. An empty name gives a null
// object.
JniObject JniObject::inProcess(const std::string& className) {
    JniObject object;
    object.className_ = JniHelper::normalizeClassName(className);
    return object;
}

#if TOVA_WITH_JNI
JniObject JniObject::borrowed(jobject object) {
    JniObject wrapped;
    wrapped.ref_ = object;
    return wrapped;
}
#endif

bool JniObject::isNull() const {
#if TOVA_WITH_JNI
    if (ref_) return false;
#endif
    return className_.empty();
}

JniMethodInfo::~JniMethodInfo() {
    reset();
}

void JniMethodInfo::reset() {
    className.clear();
    methodName.clear();
    signature.clear();
    handler = nullptr;
#if TOVA_WITH_JNI
    // Uses the environment of the lookup, which is valid on that thread only, so the info must
    // also be reset or destroyed there.
    if (env && classID) env->DeleteLocalRef(classID);
    env = nullptr;
    classID = nullptr;
    methodID = nullptr;
#endif
}

JniMethodInfo::JniMethodInfo(JniMethodInfo&& other) noexcept {
    *this = std::move(other);
}

JniMethodInfo& JniMethodInfo::operator=(JniMethodInfo&& other) noexcept {
    if (this == &other) return *this;
    reset();
    className = std::move(other.className);
    methodName = std::move(other.methodName);
    signature = std::move(other.signature);
    handler = std::move(other.handler);
    // A moved-from std::function may still hold a target, so it is emptied explicitly. `env` may
    // stay in the source, because reset() deletes nothing once classID is null.
    other.handler = nullptr;
#if TOVA_WITH_JNI
    env = other.env;
    classID = other.classID;
    methodID = other.methodID;
    other.classID = nullptr;
    other.methodID = nullptr;
#endif
    return *this;
}

// --- JniHelper -----------------------------------------------------------------------------------

std::string JniHelper::normalizeClassName(const std::string& className) {
    std::string name = className;
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    return name;
}

// Steps through the arguments one by one. For "(ZLjava/lang/String;)V" `i` goes from 1 to 2 to 20,
// where ")V" remains. "(I)V" is refused at the I, and after a refusal `argTypes` may hold the
// types read so far.
bool JniHelper::parseVoidSignature(const std::string& signature, std::string& argTypes) {
    static const std::string kString = "Ljava/lang/String;";
    argTypes.clear();
    if (signature.empty() || signature[0] != '(') return false;
    size_t i = 1;
    while (i < signature.size() && signature[i] != ')') {
        if (signature[i] == 'Z') {
            argTypes.push_back('Z');
            ++i;
        } else if (signature.compare(i, kString.size(), kString) == 0) {
            argTypes.push_back('S');
            i += kString.size();
        } else {
            return false;
        }
    }
    // Comparing the whole rest refuses another return type, a missing parenthesis and trailing
    // text at once. `i` is never past the end, so compare does not throw.
    return signature.compare(i, std::string::npos, ")V") == 0;
}

void JniHelper::registerHandler(const std::string& className, const std::string& methodName,
                                const std::string& signature, Handler handler) {
    HandlerTable& table = handlerTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Registering the same key again replaces the earlier handler. The method name and signature
    // must later match exactly; only the class name is normalized.
    table.handlers[HandlerKey(normalizeClassName(className), methodName, signature)] =
        std::move(handler);
}

void JniHelper::unregisterHandler(const std::string& className, const std::string& methodName,
                                  const std::string& signature) {
    HandlerTable& table = handlerTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.handlers.erase(HandlerKey(normalizeClassName(className), methodName, signature));
}

void JniHelper::clearHandlers() {
    HandlerTable& table = handlerTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.handlers.clear();
}

bool JniHelper::getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                    const char* methodName, const char* signature) {
    // Drops the result of an earlier lookup, including its class reference, so a failed lookup
    // cannot leave an old method callable.
    info = JniMethodInfo();
    if (!className || !methodName || !signature) return false;
    info.className = normalizeClassName(className);
    info.methodName = methodName;
    info.signature = signature;
#if TOVA_WITH_JNI
    // With a JVM present the handler table is not consulted, even when the class or method is
    // missing there.
    if (hasJavaVM()) {
        JNIEnv* env = getEnv();
        if (!env) {
            log("JniHelper: no JNI environment for %s.%s", info.className.c_str(), methodName);
            return false;
        }
        jclass found = findClass(env, info.className);
        if (!found) {
            log("JniHelper: class %s not found", info.className.c_str());
            return false;
        }
        jmethodID method = env->GetStaticMethodID(found, methodName, signature);
        if (clearException(env, "looking up " + info.className + "." + methodName) || !method) {
            // `info` owns the class reference only from the assignments below, so it has to be
            // deleted here.
            env->DeleteLocalRef(found);
            log("JniHelper: static method %s.%s%s not found", info.className.c_str(), methodName,
                signature);
            return false;
        }
        info.env = env;
        info.classID = found;
        info.methodID = method;
        return true;
    }
#endif
    // The info keeps its own copy of the handler, so unregistering it later does not affect an
    // info that was already filled.
    info.handler = findHandler(info.className, info.methodName, info.signature);
    if (!info.handler) {
        log("JniHelper: static method %s.%s%s not found", info.className.c_str(), methodName,
            signature);
        return false;
    }
    return true;
}

bool JniHelper::callStaticVoidMethod(const JniMethodInfo& info, const std::vector<JniArg>& args) {
    std::string argTypes;
    // JNI does not compare the jvalue array with the signature; too few or wrongly typed values
    // would make it read garbage. This also refuses signatures that the lookup found but that are
    // not void.
    if (!argsMatch(info.className, info.methodName, info.signature, args, argTypes)) return false;
#if TOVA_WITH_JNI
    if (info.env && info.classID && info.methodID) {
        std::vector<jvalue> values;
        std::vector<jobject> locals;
        bool called = false;
        if (makeJavaArgs(info.env, args, values, locals)) {
            info.env->CallStaticVoidMethodA(info.classID, info.methodID, values.data());
            called = !clearException(info.env, "calling " + info.className + "." + info.methodName);
        }
        // Runs after a failed makeJavaArgs and after an exception as well, so no string of this
        // call stays behind.
        deleteLocals(info.env, locals);
        return called;
    }
#endif
    if (!info.handler) return false;
    info.handler(args);
    return true;
}

JniObject JniHelper::newInstanceOfClassOf(const JniObject& object) {
#if TOVA_WITH_JNI
    // The object decides the route: one with a JNI reference goes to the JVM, one known by class
    // name goes to the table even when a JVM is present.
    if (object.get()) {
        JNIEnv* env = getEnv();
        if (!env) return JniObject();
        jclass objectClass = env->GetObjectClass(object.get());
        jmethodID constructor =
            objectClass ? env->GetMethodID(objectClass, "<init>", "()V") : nullptr;
        jobject made = nullptr;
        if (!clearException(env, "looking up a constructor") && constructor) {
            made = env->NewObject(objectClass, constructor);
            // When the constructor threw there is no usable instance, so the result is dropped and
            // a null object is returned.
            if (clearException(env, "making an instance")) made = nullptr;
        } else {
            log("JniHelper: no constructor <init>()V for a new instance");
        }
        if (objectClass) env->DeleteLocalRef(objectClass);
        if (!made) return JniObject();
        JniObject owned = JniObject::borrowed(made);
        // Hands the new local reference to the object, whose reset() deletes it.
        owned.owned_ = true;
        return owned;
    }
#endif
    if (object.isNull()) {
        log("JniHelper: no object to make a new instance like");
        return JniObject();
    }
    Handler constructor = findHandler(object.className(), "<init>", "()V");
    if (!constructor) {
        log("JniHelper: no constructor %s.<init>()V", object.className().c_str());
        return JniObject();
    }
    // The handler stands in for the constructor and gets no arguments. The object returned carries
    // only the class name, so instances of one class cannot be told apart.
    constructor({});
    return JniObject::inProcess(object.className());
}

bool JniHelper::callVoidMethod(const JniObject& target, const char* methodName,
                               const char* signature, const std::vector<JniArg>& args) {
    if (!methodName || !signature) return false;
#if TOVA_WITH_JNI
    if (target.get()) {
        std::string argTypes;
        // A JVM object has no class name here, so "(instance)" fills its place in the log.
        if (!argsMatch("(instance)", methodName, signature, args, argTypes)) return false;
        JNIEnv* env = getEnv();
        if (!env) return false;
        jclass targetClass = env->GetObjectClass(target.get());
        jmethodID method =
            targetClass ? env->GetMethodID(targetClass, methodName, signature) : nullptr;
        // DeleteLocalRef is allowed while an exception is pending, so it may come before the
        // check. The method ID stays valid because `target` keeps its class loaded.
        if (targetClass) env->DeleteLocalRef(targetClass);
        if (clearException(env, std::string("looking up ") + methodName) || !method) {
            log("JniHelper: instance method %s%s not found", methodName, signature);
            return false;
        }
        std::vector<jvalue> values;
        std::vector<jobject> locals;
        bool called = false;
        if (makeJavaArgs(env, args, values, locals)) {
            env->CallVoidMethodA(target.get(), method, values.data());
            called = !clearException(env, std::string("calling ") + methodName);
        }
        deleteLocals(env, locals);
        return called;
    }
#endif
    if (target.isNull()) {
        log("JniHelper: no object to call %s%s on", methodName, signature);
        return false;
    }
    std::string argTypes;
    if (!argsMatch(target.className(), methodName, signature, args, argTypes)) return false;
    Handler handler = findHandler(target.className(), methodName, signature);
    if (!handler) {
        log("JniHelper: instance method %s.%s%s not found", target.className().c_str(), methodName,
            signature);
        return false;
    }
    // The handler receives the arguments but not the target.
    handler(args);
    return true;
}

bool JniHelper::hasJavaVM() {
#if TOVA_WITH_JNI
    return g_vm.load() != nullptr;
#else
    return false;
#endif
}

#if TOVA_WITH_JNI

void JniHelper::setJavaVM(JavaVM* vm) {
    g_vm.store(vm);
}

JavaVM* JniHelper::getJavaVM() {
    return g_vm.load();
}

JNIEnv* JniHelper::getEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // The thread is already attached, so t_attachment is left alone and the thread will not be
    // detached by the engine.
    if (state == JNI_OK) return env;
    if (state != JNI_EDETACHED) {
        log("JniHelper: the JVM gives no environment (%d)", static_cast<int>(state));
        return nullptr;
    }
#ifdef __ANDROID__
    // Android's jni.h declares this parameter as JNIEnv**, the JDK's as void**.
    const jint attached = vm->AttachCurrentThread(&env, nullptr);
#else
    const jint attached = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
#endif
    if (attached != JNI_OK) {
        log("JniHelper: cannot attach the thread to the JVM (%d)", static_cast<int>(attached));
        return nullptr;
    }
    t_attachment.vm = vm;
    return env;
}

std::string JniHelper::jstringToUtf8(JNIEnv* env, jstring text, bool* isNull) {
    // Set before the early return, so the caller gets an answer even without an environment.
    if (isNull) *isNull = (text == nullptr);
    if (!env || !text) return std::string();
    const jsize length = env->GetStringLength(text);
    // Reads UTF-16 because GetStringUTFChars gives modified UTF-8, which writes characters above
    // U+FFFF as two encoded surrogates. The characters need not be terminated, hence the explicit
    // length.
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) {
        clearException(env, "reading a Java string");
        return std::string();
    }
    std::string utf8 = utf16ToUtf8(reinterpret_cast<const char16_t*>(chars),
                                   length > 0 ? static_cast<size_t>(length) : 0);
    env->ReleaseStringChars(text, chars);
    return utf8;
}

jstring JniHelper::newJavaString(JNIEnv* env, const std::string& utf8) {
    if (!env) return nullptr;
    const std::u16string units = utf8ToUtf16(utf8);
    // jsize is a signed 32-bit count; a longer text would not fit the cast below.
    if (units.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    jstring text = env->NewString(reinterpret_cast<const jchar*>(units.data()),
                                  static_cast<jsize>(units.size()));
    if (clearException(env, "making a Java string")) return nullptr;
    return text;
}

#endif  // TOVA_WITH_JNI

}  // namespace engine

#if TOVA_WITH_JNI
// Called by the JVM when it loads the library: from here on calls go to that JVM.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    // Returning JNI_ERR makes the JVM refuse to load the library.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    engine::JniHelper::setJavaVM(vm);
    // Has to happen here, on the loading thread, whose context class loader is the one to keep.
    engine::keepClassLoader(env);
    return JNI_VERSION_1_6;
}
#endif
