#pragma once

// What a screen test stands on: a fresh store with the real interface texts, a running scene on
// the virtual clock, an account service on loopback whose answers the test sets, and the
// requests the game queued. Screens are driven as a player would: tap and type by widget path.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/LoopbackPeers.h"
#include "support/TestEnv.h"
#include "ui/CustomPop.h"
#include "ui/Screen.h"
#include "ui/TextField.h"
#include "ui/TouchDispatcher.h"

namespace tova {
namespace test {

class ScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnv::freshUserDefaults("screens");
        data = TovaDataTestAccess::rebuild();
        static const bool decoder = [] {
            installProtectedResourceDecoder();
            return true;
        }();
        (void)decoder;
        loadLanguageTable();
        loadGuideTalkTable();
        data->accountServerUrl = accounts().baseUrl();
        {
            std::lock_guard<std::mutex> lock(accounts().mutex);
            accounts().replies.clear();
            accounts().actions.clear();
            accounts().bodies.clear();
        }
        engine::Director::getInstance()->reset();
        engine::TouchDispatcher::getInstance()->reset();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        step(1);
        SocketManager::getInstance()->setSendObserver([this](int id) { sent.push_back(id); });
    }
    void TearDown() override {
        SocketManager::getInstance()->setSendObserver({});
        SocketManager::getInstance()->stopSocket();
        engine::Director::getInstance()->reset();
        CustomPop::currentPop = nullptr;
    }

    static void step(int frames) { engine::Director::getInstance()->stepFrames(frames); }
    static void seconds(double s) { step(static_cast<int>(s * 60 + 0.5)); }
    static bool tap(const std::string& path) {
        return engine::TouchDispatcher::getInstance()->tap(path);
    }
    // Taps the field (which takes the keyboard), types and lets the keyboard go.
    static void type(const std::string& path, const std::string& text) {
        auto* field = dynamic_cast<engine::TextField*>(
            engine::TouchDispatcher::getInstance()->findWidget(path));
        ASSERT_NE(field, nullptr) << path;
        tap(path);
        field->insertText(text);
        field->detachWithIME();
    }
    static std::string popUp() {
        return CustomPop::currentPop ? CustomPop::currentPop->shownText() : std::string("none");
    }
    static void closePopUp() {
        if (CustomPop::currentPop) CustomPop::currentPop->removeFromParentAndCleanup(true);
        CustomPop::currentPop = nullptr;
    }
    std::string text(int id) const { return data->getTextById(id); }
    // The screen at the top of the running scene (the last screen child), or null.
    static ScreenBase* topScreen() {
        engine::Scene* running = engine::Director::getInstance()->getRunningScene();
        ScreenBase* top = nullptr;
        if (running)
            for (engine::Node* child : running->getChildren())
                if (ScreenBase* screen = ScreenBase::of(child)) top = screen;
        return top;
    }
    static std::string runningScreen() {
        ScreenBase* top = topScreen();
        return top ? top->screenName() : "";
    }
    // Steps until no transition plays (at most `limit` seconds).
    static void settle(double limit = 5) {
        engine::Director* director = engine::Director::getInstance();
        for (int frame = 0; frame < limit * 60; ++frame) {
            if (!director->isInTransition() && !director->hasPendingScene()) break;
            step(1);
        }
    }

    // The account service answers each action with the reply set here ("1{...}", "-4", ...);
    // a missing one gets "0".
    struct Accounts {
        std::mutex mutex;
        std::map<std::string, HttpTestServer::Reply> replies;
        std::vector<std::string> actions;
        std::map<std::string, std::string> bodies;  // the last body each action was sent
        HttpTestServer server{[this](const HttpTestServer::Request& request) {
            std::lock_guard<std::mutex> lock(mutex);
            const std::string prefix = "/tova-account/";
            const std::string action = request.path.rfind(prefix, 0) == 0
                                           ? request.path.substr(prefix.size())
                                           : request.path;
            actions.push_back(action);
            bodies[action] = request.body;
            auto it = replies.find(action);
            if (it != replies.end()) return it->second;
            HttpTestServer::Reply reply;
            reply.status = action.find(".") == std::string::npos ? 200 : 404;
            reply.body = reply.status == 200 ? "0" : "";
            return reply;
        }};
        std::string baseUrl() const { return server.baseUrl(); }
    };
    static Accounts& accounts() {
        static Accounts* kept = new Accounts();  // one for the process: the updater keeps its URL
        return *kept;
    }
    // Status 0: the service closes the connection without a reply.
    static void answer(const std::string& action, const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> lock(accounts().mutex);
        HttpTestServer::Reply reply;
        reply.status = status;
        reply.body = body;
        reply.closeWithoutReply = status == 0;
        accounts().replies[action] = reply;
    }
    static std::string lastBody(const std::string& action) {
        std::lock_guard<std::mutex> lock(accounts().mutex);
        auto it = accounts().bodies.find(action);
        return it == accounts().bodies.end() ? std::string() : it->second;
    }
    static std::vector<std::string> actions() {
        std::lock_guard<std::mutex> lock(accounts().mutex);
        std::vector<std::string> copy = accounts().actions;
        accounts().actions.clear();
        return copy;
    }

    TovaData* data = nullptr;
    engine::Scene* scene = nullptr;
    std::vector<int> sent;  // command ids queued on the socket
};

}  // namespace test
}  // namespace tova
