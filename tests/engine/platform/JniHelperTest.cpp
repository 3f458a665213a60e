/*
 * Checks the table of in-process handlers that stands in for Java methods, the signature parser
 * that decides which methods can be called, and the text conversion between UTF-8 and UTF-16. The
 * handler tests register lambdas under class, method and signature, look them up or call them
 * through an object, and compare what the lambdas noted. The table and the log sink are shared by
 * the whole process, so the fixture resets both around each test. The signature and text tests
 * need no such state and run from tables of cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/JniHelper.h"
#include "platform/Log.h"

using engine::JniArg;
using engine::JniHelper;
using engine::JniMethodInfo;
using engine::JniObject;

namespace {

// Captures the engine log and empties the handler table around each test.
class JniHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        JniHelper::clearHandlers();
        // setLogSink hands back the sink it replaces. The new one captures this, so TearDown has
        // to put the old one back before the fixture is destroyed.
        previous_ = engine::setLogSink([this](const std::string& line) { lines_.push_back(line); });
    }
    void TearDown() override {
        engine::setLogSink(previous_);
        JniHelper::clearHandlers();
    }
    // Looks for a part of a line among everything logged since SetUp; lines are not cleared
    // between steps, so each expected text should be specific to its step.
    bool logged(const std::string& part) const {
        for (const std::string& line : lines_) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> lines_;
    engine::LogSink previous_;
};

// Ends every argument with a semicolon so that the count shows too: no arguments give an empty
// text, while true and "x" give true;"x"; with the quotes kept.
std::string describe(const std::vector<JniArg>& args) {
    std::string text;
    for (const JniArg& arg : args) {
        text += arg.type == JniArg::Type::Boolean ? (arg.boolValue ? "true" : "false")
                                                  : "\"" + arg.text + "\"";
        text += ";";
    }
    return text;
}

}  // namespace

TEST_F(JniHelperTest, RegisteredStaticMethodIsFoundInEitherClassFormAndGetsItsArguments) {
    std::vector<std::string> calls;
    // Registered under a name that mixes a dot and a slash, so both registration and lookup have
    // to bring names to one form.
    JniHelper::registerHandler(
        "com.example/Bridge", "pay", "(ZLjava/lang/String;)V",
        [&calls](const std::vector<JniArg>& args) { calls.push_back(describe(args)); });
    for (const char* form : {"com.example/Bridge", "com/example/Bridge", "com.example.Bridge"}) {
        JniMethodInfo info;
        ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, form, "pay", "(ZLjava/lang/String;)V"))
            << form;
        // The slash form comes back whichever form was asked for.
        EXPECT_EQ(info.className, "com/example/Bridge");
        // The text ends in the euro sign, three bytes in UTF-8, which must reach the handler
        // unchanged.
        EXPECT_TRUE(JniHelper::callStaticVoidMethod(
            info, {JniArg::boolean(true), JniArg::string("12\xE2\x82\xAC")}));
    }
    EXPECT_EQ(calls, std::vector<std::string>(3, "true;\"12\xE2\x82\xAC\";"));
    // Successful lookups and calls leave no log line.
    EXPECT_TRUE(lines_.empty());
}

TEST_F(JniHelperTest, MissingOrMismatchedMethodsAreSkippedWithALogLine) {
    int calls = 0;
    const auto count = [&calls](const std::vector<JniArg>&) { ++calls; };
    JniHelper::registerHandler("a/B", "run", "(Z)V", count);
    JniHelper::registerHandler("a/B", "wide", "(I)V", count);

    JniMethodInfo info;
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, "a/B", "run", "(ZZ)V"));  // other signature
    // The info left by a failed lookup must not be callable, even with arguments that would suit
    // the registered method.
    EXPECT_FALSE(JniHelper::callStaticVoidMethod(info, {JniArg::boolean(true)}));
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, "a/C", "run", "(Z)V"));
    // A null class name is a failed lookup, not a crash.
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, nullptr, "run", "(Z)V"));
    EXPECT_TRUE(logged("a/B.run(ZZ)V not found"));
    EXPECT_TRUE(logged("a/C.run(Z)V not found"));

    // The lookup succeeds here; types and number of arguments are compared only when the call is
    // made. A string for a boolean and an empty list are both refused.
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, "a/B", "run", "(Z)V"));
    EXPECT_FALSE(JniHelper::callStaticVoidMethod(info, {JniArg::string("x")}));
    EXPECT_FALSE(JniHelper::callStaticVoidMethod(info, {}));
    EXPECT_TRUE(logged("arguments do not match a/B.run(Z)V"));
    // A method with an int parameter can be registered and found, but its signature is rejected at
    // the call, before the handler runs.
    ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, "a/B", "wide", "(I)V"));
    EXPECT_FALSE(JniHelper::callStaticVoidMethod(info, {}));
    EXPECT_TRUE(logged("unsupported signature"));
    EXPECT_EQ(calls, 0);

    // Removing by the dotted name must hit the entry that was registered with a slash.
    JniHelper::unregisterHandler("a.B", "run", "(Z)V");
    EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, "a/B", "run", "(Z)V"));
}

TEST_F(JniHelperTest, NewInstanceGoesThroughTheConstructorOfTheObjectsClass) {
    std::vector<std::string> calls;
    // A constructor is simply a handler named <init>, and creating an instance runs it.
    JniHelper::registerHandler("app/Progress", "<init>", "()V",
                               [&calls](const std::vector<JniArg>& args) {
                                   calls.push_back("new Progress " + describe(args));
                               });
    JniHelper::registerHandler("app/Progress", "onUpdateProgress", "(Ljava/lang/String;)V",
                               [&calls](const std::vector<JniArg>& args) {
                                   calls.push_back("Progress.onUpdateProgress " + describe(args));
                               });
    // Same method name and signature in another class, to show that the object's class picks the
    // handler.
    JniHelper::registerHandler("app/Other", "onUpdateProgress", "(Ljava/lang/String;)V",
                               [&calls](const std::vector<JniArg>& args) {
                                   calls.push_back("Other.onUpdateProgress " + describe(args));
                               });

    // The argument only supplies the class. Making it with inProcess runs no constructor, which is
    // why a single "new Progress" line is expected below.
    JniObject made = JniHelper::newInstanceOfClassOf(JniObject::inProcess("app.Progress"));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.className(), "app/Progress");
    EXPECT_TRUE(JniHelper::callVoidMethod(made, "onUpdateProgress", "(Ljava/lang/String;)V",
                                          {JniArg::string("xz")}));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"new Progress ", "Progress.onUpdateProgress \"xz\";"}));

    // No constructor, no object, or no such method: nothing is called.
    calls.clear();
    // This class has a method but no <init>, so no object can be made from it.
    EXPECT_TRUE(JniHelper::newInstanceOfClassOf(JniObject::inProcess("app/Other")).isNull());
    EXPECT_TRUE(JniHelper::newInstanceOfClassOf(JniObject()).isNull());
    EXPECT_FALSE(JniHelper::callVoidMethod(JniObject(), "onUpdateProgress", "(Ljava/lang/String;)V",
                                           {JniArg::string("xz")}));
    EXPECT_FALSE(JniHelper::callVoidMethod(made, "onDone", "()V", {}));
    EXPECT_FALSE(JniHelper::callVoidMethod(made, "onUpdateProgress", "(Ljava/lang/String;)V",
                                           {JniArg::boolean(true)}));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(logged("no constructor app/Other.<init>()V"));
    EXPECT_TRUE(logged("app/Progress.onDone()V not found"));

    // Moving hands over the object and leaves the source null, so the two never both refer to it.
    JniObject moved = std::move(made);
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(moved.className(), "app/Progress");
}

// The handler removes its own entry during the call, so the running function and its captures must
// stay alive without the table. The second round finds nothing, and the count stays at 1.
TEST_F(JniHelperTest, HandlersMayChangeTheTableWhileTheyRun) {
    int calls = 0;
    JniHelper::registerHandler("a/B", "once", "()V", [&calls](const std::vector<JniArg>&) {
        ++calls;
        JniHelper::unregisterHandler("a/B", "once", "()V");
    });
    for (int i = 0; i < 2; ++i) {
        JniMethodInfo info;
        if (JniHelper::getStaticMethodInfo(info, "a/B", "once", "()V")) {
            JniHelper::callStaticVoidMethod(info, {});
        }
    }
    EXPECT_EQ(calls, 1);
}

TEST(JniSignatureTest, OnlyVoidMethodsOfBooleansAndStringsAreCallable) {
    // The refused rows cover a non-void return, an int, another object type, a class name without
    // its semicolon, a missing end, a missing opening bracket, an empty text and a trailing blank.
    // The whole text has to match, not just its beginning.
    const struct {
        const char* signature;
        bool callable;
        // One letter per argument in order, Z for a boolean and S for a string.
        const char* types;
    } cases[] = {
        {"()V", true, ""},
        {"(Z)V", true, "Z"},
        {"(ZZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
         "Ljava/lang/String;Ljava/lang/String;)V",
         true, "ZZSSSSSS"},
        {"(Ljava/lang/String;Z)V", true, "SZ"},
        {"(Z)Z", false, ""},
        {"(I)V", false, ""},
        {"(Ljava/lang/Object;)V", false, ""},
        {"(Ljava/lang/String)V", false, ""},
        {"(Z", false, ""},
        {"Z)V", false, ""},
        {"", false, ""},
        {"(Z)V ", false, ""},
    };
    for (const auto& c : cases) {
        std::string types;
        EXPECT_EQ(JniHelper::parseVoidSignature(c.signature, types), c.callable) << c.signature;
        // What types holds after a refusal is left open, so it is compared only for callable
        // signatures.
        if (c.callable) {
            EXPECT_EQ(types, c.types) << c.signature;
        }
    }
}

TEST(JniTextTest, Utf8AndUtf16ConvertBothWaysAndMalformedInputBecomesReplacement) {
    // Each pair is converted in both directions. The text with a NUL inside is given its length,
    // since building it from the literal alone would stop at the NUL. U+1F600 takes four bytes in
    // UTF-8 and two units in UTF-16.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } valid[] = {
        {"", u""},
        {"abc", u"abc"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"\xC3\xA9\xE4\xB8\xAD", u"\u00E9\u4E2D"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},  // a surrogate pair in Java
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
    };
    for (const auto& c : valid) {
        EXPECT_EQ(engine::utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(engine::utf16ToUtf8(c.utf16.data(), c.utf16.size()), c.utf8) << c.utf8;
    }

    // A sequence cut short gives one replacement for the part that was valid so far: E2 82 before
    // "b" gives one. Where the second byte can't follow the first, every byte counts alone: ED A0
    // 80 gives three. Decoding resumes at the next good byte, so "b" and "c" survive.
    const struct {
        std::string bytes;
        std::u16string decoded;
    } malformed[] = {
        {"\x80", u"\uFFFD"},                                // lone continuation byte
        {"\xC0\x80", u"\uFFFD\uFFFD"},                      // overlong NUL (Java's modified UTF-8)
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF5\x80", u"\uFFFD\uFFFD"},
        {"a\xE2\x82", u"a\uFFFD"},  // cut off at the end
        {"\xE2\x82"
         "b",
         u"\uFFFDb"},
        {"\xFF"
         "c",
         u"\uFFFDc"},
    };
    for (const auto& c : malformed) {
        EXPECT_EQ(engine::utf8ToUtf16(c.bytes), c.decoded);
    }

    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // escape.
    const std::u16string loneHigh =
        u"a\xD800"
        "b";
    const std::u16string loneLow = u"\xDC00";
    // A surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and the letter after it
    // is kept.
    EXPECT_EQ(engine::utf16ToUtf8(loneHigh.data(), loneHigh.size()),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(engine::utf16ToUtf8(loneLow.data(), loneLow.size()), "\xEF\xBF\xBD");
    // A null pointer gives an empty text even when the length claims 5 units.
    EXPECT_EQ(engine::utf16ToUtf8(nullptr, 5), "");
}
