/*
 * Checks the bridge between the game and the Java side in both directions. Calls into Java go to
 * handlers registered by the fixture, which note class, method and arguments in calls. Reports
 * from Java may arrive on other threads and show up as notifications in posts after the director
 * runs a frame, so tests join their threads, check that nothing has happened yet, and then step a
 * frame. The stored code and user id are static and are not set by the fixture, so a test that
 * reads one back sets it first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "base/Value.h"
#include "platform/JniHelper.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformBridge.h"
#include "scene/Director.h"

using engine::JniArg;
using engine::JniHelper;
using tova::PlatformBridge;

namespace {

const char* const kSdkPaySignature =
    "(ZZLjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
    "Ljava/lang/String;Ljava/lang/String;)V";
const char* const kUserInfoSignature =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

// An empty argument leaves nothing between its commas, so two empty texts after a 3 read as
// "3,,,". Arguments other than booleans are shown by their text.
std::string describe(const std::vector<JniArg>& args) {
    std::string text;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ",";
        text += args[i].type == JniArg::Type::Boolean ? (args[i].boolValue ? "true" : "false")
                                                      : args[i].text;
    }
    return text;
}

// Records the posts of the bridge's two notifications as "name|Kind|value".
class PostRecorder : public engine::Ref {
public:
    PostRecorder() {
        for (const char* name : {"opopopopopopop", "sdkPaySuccess"}) {
            // The callback captures this, so the observers must be gone before the recorder is;
            // the destructor removes them.
            engine::NotificationCenter::getInstance()->addObserver(
                this, name, [this, name](engine::Ref* object) { record(name, object); });
        }
    }
    ~PostRecorder() override {
        engine::NotificationCenter::getInstance()->removeAllObservers(this);
    }

    std::vector<std::string> lines;

private:
    void record(const std::string& name, engine::Ref* object) {
        // The type of the posted object is part of what is tested: a number sent as text would be
        // recorded as String. A null object fails both casts and is recorded as "other".
        if (auto* text = dynamic_cast<engine::String*>(object)) {
            lines.push_back(name + "|String|" + std::string(text->str()));
        } else if (auto* number = dynamic_cast<engine::Integer*>(object)) {
            lines.push_back(name + "|Integer|" + std::to_string(number->getValue()));
        } else {
            lines.push_back(name + "|other");
        }
    }
};

// Stands in for the Java side: the handler table records every call by class, method and the
// exact signature the game asked for.
class PlatformBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        // The recorder is a fixture member, built before SetUp and destroyed after TearDown, so it
        // is present in both counts and does not look like a leak.
        liveBefore_ = engine::Ref::liveObjects();
        JniHelper::clearHandlers();
        previousSink_ =
            engine::setLogSink([this](const std::string& line) { log.push_back(line); });
        provide("com.brightOak.tova/PlatformBridge", "changeLogin", "(Z)V");
        provide("com.brightOak.tova/PlatformBridge", "sdkexit", "(Z)V");
        provide("com.brightOak.tova/PlatformBridge", "sdkPay", kSdkPaySignature);
        provide("com.brightOak.tova/SDKTools", "setQihooUserInfo", kUserInfoSignature);
    }
    void TearDown() override {
        // The sink and the handlers capture the fixture, so both are taken out before it is
        // destroyed. The live count is compared last, when the director has been reset too.
        engine::setLogSink(previousSink_);
        JniHelper::clearHandlers();
        engine::Director::getInstance()->reset();
        EXPECT_EQ(engine::Ref::liveObjects(), liveBefore_) << "objects left alive by the test";
    }

    void provide(const std::string& className, const std::string& method,
                 const std::string& signature) {
        // Classes are registered with dots, while the recorded name is the normalized one with
        // slashes. The signature is part of the registration, so a call asking for another one
        // does not reach this handler.
        JniHelper::registerHandler(
            className, method, signature,
            [this, name = JniHelper::normalizeClassName(className),
             method](const std::vector<JniArg>& args) {
                calls.push_back(name + "." + method + "(" + describe(args) + ")");
            });
    }

    static void runFrame() { engine::Director::getInstance()->stepFrames(1); }

    std::vector<std::string> calls;
    std::vector<std::string> log;
    PostRecorder posts;

private:
    engine::LogSink previousSink_;
    long liveBefore_ = 0;
};

}  // namespace

TEST_F(PlatformBridgeTest, CallsIntoJavaUseTheirClassesSignaturesAndArguments) {
    PlatformBridge::changeLogin(false);
    PlatformBridge::sdkexit(false);
    PlatformBridge::setQihooUserInfo("u-1", "\xE5\x90\x8D", "m", "area");
    // The amounts and ids travel as text: the Java method takes two booleans and six strings. The
    // bridge itself supplies the leading false and true and the two empty strings in the middle.
    PlatformBridge::sdkPay(1200, 3, "ORDER-9", 77);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "com/brightOak/tova/PlatformBridge.changeLogin(false)",
                         "com/brightOak/tova/PlatformBridge.sdkexit(false)",
                         "com/brightOak/tova/SDKTools.setQihooUserInfo(u-1,\xE5\x90\x8D,m,area)",
                         "com/brightOak/tova/PlatformBridge.sdkPay(false,true,1200,3,,,ORDER-9,77)",
                     }));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(posts.lines.empty());  // nothing happens on the native side
}

TEST_F(PlatformBridgeTest, CallsThatJavaDoesNotProvideAreSkipped) {
    JniHelper::clearHandlers();
    PlatformBridge::changeLogin(false);
    PlatformBridge::sdkexit(false);
    PlatformBridge::setQihooUserInfo("", "", "", "");
    PlatformBridge::sdkPay(0, 0, "", 0);
    EXPECT_TRUE(calls.empty());
    // Each of the four skipped calls leaves one log line, so a missing Java method can be noticed
    // without stopping the game.
    EXPECT_EQ(log.size(), 4u);
    EXPECT_NE(log[3].find("sdkPay"), std::string::npos);
}

TEST_F(PlatformBridgeTest, LoginAndPaymentArePostedOnTheMainThreadAtItsNextFrame) {
    std::thread sdk([] {
        PlatformBridge::loginResult("abc");
        PlatformBridge::sdkPaySuccess("3");
    });
    sdk.join();
    // The reporting thread has finished by now, so an empty list shows that the posts wait for a
    // frame and are not made on the calling thread.
    EXPECT_TRUE(posts.lines.empty());
    runFrame();
    EXPECT_EQ(posts.lines,
              (std::vector<std::string>{"opopopopopopop|String|abc", "sdkPaySuccess|Integer|3"}));
    runFrame();
    EXPECT_EQ(posts.lines.size(), 2u);  // each report is posted once
}

TEST_F(PlatformBridgeTest, UntrustedTextsFromJavaPostSoundValues) {
    const struct {
        const char* text;
        // The number expected from each text: leading blanks and a sign are accepted, parsing
        // stops at the first other character, no digits or a null gives 0, and a value too large
        // is held at INT_MAX.
        int package;
    } payments[] = {{"abc", 0},    {nullptr, 0}, {"", 0},
                    {"12abc", 12}, {" -7", -7},  {"99999999999", INT_MAX}};
    for (const auto& p : payments) PlatformBridge::sdkPaySuccess(p.text);
    // A null token posts nothing at all, whereas a null payment above still posts 0. That leaves
    // six integers and one string to expect.
    PlatformBridge::loginResult(nullptr);  // no token, no login
    PlatformBridge::loginResult("\xFF\xFE");
    runFrame();
    std::vector<std::string> expected;
    for (const auto& p : payments) {
        expected.push_back("sdkPaySuccess|Integer|" + std::to_string(p.package));
    }
    expected.push_back("opopopopopopop|String|\xFF\xFE");  // handed on as it came
    EXPECT_EQ(posts.lines, expected);
}

TEST_F(PlatformBridgeTest, ReportsFromManyThreadsAllArriveInTheirOrder) {
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                // The temporary string is destroyed when this statement ends, long before the
                // frame that posts it, so the bridge must have taken the value over by then.
                PlatformBridge::sdkPaySuccess(std::to_string(t * 1000 + i).c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    runFrame();
    ASSERT_EQ(posts.lines.size(), static_cast<size_t>(kThreads * kEach));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : posts.lines) {
        const int value = std::stoi(line.substr(line.rfind('|') + 1));
        // Order is promised within one thread, not between threads. The value carries both parts:
        // 2007 is report 7 of thread 2, so next[2] must be 7 when it arrives. Fewer than 1000
        // reports per thread keep the parts apart.
        EXPECT_EQ(value % 1000, next[value / 1000]++) << line;
    }
}

TEST_F(PlatformBridgeTest, ExitAppEndsTheDirectorOnTheMainThread) {
    std::thread sdk(PlatformBridge::exitApp);
    sdk.join();
    // Ending from the reporting thread would be visible here already; the request has to wait for
    // the frame.
    EXPECT_FALSE(engine::Director::getInstance()->hasEnded());
    runFrame();
    EXPECT_TRUE(engine::Director::getInstance()->hasEnded());
}

TEST_F(PlatformBridgeTest, BuffersKeepAtMost255BytesWithoutSplittingACharacter) {
    PlatformBridge::setauthorizationCode("code-1");
    PlatformBridge::setQid("q-1");
    EXPECT_EQ(PlatformBridge::authorizationCode(), "code-1");
    EXPECT_EQ(PlatformBridge::qid(), "q-1");

    const std::string exact(255, 'a');
    PlatformBridge::setauthorizationCode(exact.c_str());
    EXPECT_EQ(PlatformBridge::authorizationCode(), exact);
    EXPECT_TRUE(log.empty());
    // A plain cut at 255 would keep the first byte of the two-byte character and leave broken
    // UTF-8. The whole character is dropped instead, which gives 254. The 255-byte text above fits
    // and logs nothing.
    const std::string longer = std::string(254, 'b') + "\xC3\xA9";  // 256 bytes
    PlatformBridge::setQid(longer.c_str());
    EXPECT_EQ(PlatformBridge::qid(), std::string(254, 'b'));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "PlatformBridge: channel user id cut to 254 bytes");  // never the text

    // Null empties this buffer and leaves the authorization code as it was, so the two do not
    // share storage.
    PlatformBridge::setQid(nullptr);
    EXPECT_EQ(PlatformBridge::qid(), "");
    EXPECT_EQ(PlatformBridge::authorizationCode(), exact);
}

TEST_F(PlatformBridgeTest, PackageNameAndUserInfoAreAcceptedWithoutEffect) {
    PlatformBridge::setauthorizationCode("kept");
    PlatformBridge::setPackageName("com.brightOak.tova");
    PlatformBridge::setPackageName(nullptr);
    PlatformBridge::newuserInfo("{\"new\":1}");
    PlatformBridge::newuserInfo(nullptr);
    runFrame();
    EXPECT_TRUE(posts.lines.empty());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(PlatformBridge::authorizationCode(), "kept");
}

TEST_F(PlatformBridgeTest, CallbacksReportsToANewInstanceOfTheObjectsClass) {
    // The constructor is looked up like any other method, under the name <init>, and must be
    // registered for a new instance to be made.
    provide("app/Progress", "<init>", "()V");
    provide("app/Progress", "onUpdateProgress", "(Ljava/lang/String;)V");
    provide("app/Other", "onUpdateProgress", "(Ljava/lang/String;)V");

    PlatformBridge::Callbacks(engine::JniObject::inProcess("app/Progress"));
    EXPECT_EQ(calls, (std::vector<std::string>{"app/Progress.<init>()",
                                               "app/Progress.onUpdateProgress(xz)"}));

    calls.clear();
    // app/Other does provide onUpdateProgress, but without an instance the call is not made. An
    // empty object ends the same way.
    PlatformBridge::Callbacks(engine::JniObject::inProcess("app/Other"));  // no constructor
    PlatformBridge::Callbacks(engine::JniObject());
    EXPECT_TRUE(calls.empty());
}

#if TOVA_WITH_JNI
extern "C" {
// The Java VM finds native methods by these exported names. They are declared here so that the
// test can enter through the same functions with an environment of its own.
void Java_com_brightOak_tova_PlatformBridge_loginResult(JNIEnv*, jclass, jstring);
void Java_com_brightOak_tova_PlatformBridge_setQid(JNIEnv*, jclass, jstring);
}

namespace {

// A JNI environment whose string reads fail the way a C++ allocation does: by throwing.
jsize throwingLength(JNIEnv*, jstring) {
    throw std::bad_alloc();
}

}  // namespace

TEST_F(PlatformBridgeTest, AnExceptionStopsAtTheJniBoundaryWithALogLine) {
    // Zero-initialized, so every function other than GetStringLength is a null pointer. If the
    // bridge starts calling another JNI function before that one, the test will crash instead of
    // failing.
    JNINativeInterface_ functions{};
    functions.GetStringLength = &throwingLength;
    JNIEnv env{};
    env.functions = &functions;
    // The reference is never followed, because throwingLength ignores its arguments.
    jstring text = reinterpret_cast<jstring>(&functions);  // any non-null reference

    PlatformBridge::setQid("kept");
    // A C++ exception must not unwind into the VM's frames, so the entry point has to catch it.
    // The log line joins the function's name with the exception's own text.
    EXPECT_NO_THROW(Java_com_brightOak_tova_PlatformBridge_loginResult(&env, nullptr, text));
    EXPECT_NO_THROW(Java_com_brightOak_tova_PlatformBridge_setQid(&env, nullptr, text));
    EXPECT_EQ(log, (std::vector<std::string>{"PlatformBridge.loginResult: std::bad_alloc",
                                             "PlatformBridge.setQid: std::bad_alloc"}));
    runFrame();
    EXPECT_TRUE(posts.lines.empty());
    // The exception comes before the text has been read, so the stored id must still be the
    // earlier one, neither emptied nor half written.
    EXPECT_EQ(PlatformBridge::qid(), "kept");
}
#endif
