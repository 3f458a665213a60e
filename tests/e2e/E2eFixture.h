#pragma once

// The game library against the real development server: the server binary runs as a child
// process on free loopback ports with a database of its own, and the client side is the real
// account service client, socket client, dispatcher and store, driven by the scripted journey.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "base/Ref.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"
#include "net/SocketManager.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "server/DevServer.h"
#include "shell/Journey.h"
#include "shell/StartScene.h"
#include "support/TestEnv.h"

namespace e2e {

// Every notification name of the store's table that was posted, in order.
struct PostLog : engine::Ref {
    std::vector<std::string> names;
    PostLog() {
        for (const std::string& name : tova::TovaData::notificationNames())
            engine::NotificationCenter::getInstance()->addObserver(
                this, name, [this, name](engine::Ref*) { names.push_back(name); });
    }
    ~PostLog() override { engine::NotificationCenter::getInstance()->removeAllObservers(this); }
    size_t count(const std::string& name) const {
        size_t n = 0;
        for (const std::string& posted : names) n += posted == name ? 1 : 0;
        return n;
    }
};

// One card of the bag as the server sees it.
using CardKey = std::tuple<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>;
inline std::vector<CardKey> bagOf(const tova::TovaData* data) {
    std::vector<CardKey> cards;
    for (const tova::CardInfo& c : data->playerInfo->cards)
        cards.emplace_back(c.seq, c.id, c.lv, c.exp, c.atk, c.hp);
    return cards;
}

class E2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tova::test::TestEnv::makeDir("e2e");
        db = dir + "dev.sqlite";
        ASSERT_TRUE(server.start(db)) << server.log();
        freshClient();
    }
    void TearDown() override {
        journey.reset();
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance()->clear();
        EXPECT_EQ(server.stop(), 0) << server.log();
    }

    // The test process already plays on its own copy of the resources (TestEnv); the launch would
    // also install the protected read the texts go through.
    static void ownResources() {
        static const bool done = [] {
            tova::installProtectedResourceDecoder();
            return true;
        }();
        (void)done;
    }

    // A client as after a fresh start of the game: new store, the interface texts read, a scene
    // with the dispatcher, and the account service at the server's port.
    void freshClient() {
        ownResources();
        journey.reset();
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance()->clear();
        tova::test::TestEnv::freshUserDefaults("e2e");
        data = tova::TovaDataTestAccess::rebuild();
        data->accountServerUrl = "http://127.0.0.1:" + std::to_string(server.httpPort());
        tova::StartScene::readLanguageXml();
        journey = std::make_unique<tova::Journey>();
    }

    // Fast login, first link, announcement, character and loading.
    void enter(const std::string& account, const std::string& nick = "旅人") {
        ASSERT_TRUE(journey->enter(account, nick)) << journey->error() << "\n" << server.log();
    }

    // A figure of the player's server-side record.
    int64_t stored(const std::string& column) {
        return devtest::dbInt(db, "SELECT " + column + " FROM characters WHERE id = ?",
                              data->playerId);
    }
    int64_t storedCards() {
        return devtest::dbInt(db, "SELECT COUNT(*) FROM cards WHERE owner = ?", data->playerId);
    }
    tova::BaseInfo* base() { return data->playerInfo->baseInfo; }

    std::string dir, db;
    devtest::DevServer server;
    tova::TovaData* data = nullptr;
    std::unique_ptr<tova::Journey> journey;
};

}  // namespace e2e
