#pragma once

// The game library against the real development server: the server binary runs as a child
// process on free loopback ports with a database of its own, and the client side is the real
// game: its screens played by the script runner from the start scene to the main scene, and the
// requests no screen sends yet through the request builders.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ChannelSdkStandIn.h"
#include "Player.h"
#include "base/Ref.h"
#include "data/Settings.h"
#include "data/TovaData.h"
#include "data/TovaDes.h"
#include "e2e/RequestJourney.h"
#include "net/SocketManager.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "server/DevServer.h"
#include "shell/StartScene.h"
#include "support/TestEnv.h"

extern char** environ;

namespace e2e {

inline std::string headlessPath() {
    return std::string(TOVA_BINARY_DIR) + "/tova-headless";
}

// Starts the headless player with `args`, its output going to `outFile`; -1 when it could not be
// started.
inline pid_t spawnPlayer(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& outFile) {
    std::set<std::string> overridden;
    for (const std::string& mine : env) overridden.insert(mine.substr(0, mine.find('=')));
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!overridden.count(entry.substr(0, entry.find('=')))) envText.push_back(entry);
    }
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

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
        player.reset();
        journey.reset();
        tova::ChannelSdkStandIn::uninstall();
        tova::SocketManager::getInstance()->stopSocket();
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
        player.reset();
        journey.reset();
        tova::SocketManager::getInstance()->stopSocket();
        engine::Director::getInstance()->reset();
        engine::AutoreleasePool::getInstance()->clear();
        tova::test::TestEnv::freshUserDefaults("e2e");
        data = tova::TovaDataTestAccess::rebuild();
        data->accountServerUrl = "http://127.0.0.1:" + std::to_string(server.httpPort());
        tova::StartScene::readLanguageXml();
        journey = std::make_unique<RequestJourney>();
    }

    // The entry on the screens: the start scene with the channel login of a token of the
    // account's own (the same account every time), its registration, the automatic login with
    // the channel account, the first link, then for a new player the opening pages and the
    // character named `nick`, the announcement and the loading chain, up to the main scene.
    void enter(const std::string& account, const std::string& nick = "旅人") {
        ASSERT_TRUE(playEntry(account, nick)) << (player ? player->error() : std::string()) << "\n"
                                              << played << "\n"
                                              << server.log();
    }
    bool playEntry(const std::string& account, const std::string& nick) {
        tova::ChannelSdkStandIn::install("token-" + account);
        engine::Director* director = engine::Director::getInstance();
        if (director->getRunningScene())
            director->replaceScene(tova::StartScene::scene());
        else
            director->runWithScene(tova::StartScene::scene());
        director->stepFrames(1);
        player.reset();
        player = std::make_unique<player::Player>(
            [this](const std::string& line) { played += line + "\n"; });
        if (!play("connect", kConnect)) return false;
        for (int frame = 0; frame < 60 * 30; ++frame) {
            const std::string scene = player::Player::sceneName();
            if (scene == "Gonggao" || scene == "NewGuide") {
                hadRole = scene == "Gonggao";
                return play(hadRole ? "returning" : "new player",
                            hadRole ? kLoad : kOpeningPages + nick + "\n" + kCreation + kLoad);
            }
            player->frame();
        }
        played += "no announcement nor opening page after the first link (scene \"" +
                  player::Player::sceneName() + "\")\n";
        return false;
    }
    // Plays script lines on the running screens.
    bool play(const std::string& name, const std::string& text) {
        if (!player)
            player = std::make_unique<player::Player>(
                [this](const std::string& line) { played += line + "\n"; });
        player::Script script;
        std::string error;
        if (!player::Script::parse(name, text, {}, script, error)) {
            played += error + "\n";
            return false;
        }
        return player->run(script);
    }
    // A battle of the stage (no battle screen yet: through its requests).
    bool fight(int zhang, int jie, int guan) {
        return play("fight", "fight " + std::to_string(zhang) + " " + std::to_string(jie) + " " +
                                 std::to_string(guan));
    }

    static constexpr const char* kConnect =
        "wait touchable Button_tap 5\n"
        "tap Button_tap\n"
        "step 0.1\n"
        "tap Button_tap\n"
        "wait layer Xuanfu 5\n"
        "tap img_zhong/Btn_lianjie\n";
    static constexpr const char* kOpeningPages =
        "wait touchable Button_Img 10\ntap Button_Img\n"
        "wait layer NewGuideTwo 10\nwait touchable Button_Img 10\ntap Button_Img\n"
        "wait layer NewGuideThree 10\nwait touchable Button_Img 10\ntap Button_Img\n"
        "wait layer NewGuideFour 10\nwait touchable Button_Img 10\ntap Button_Img\n"
        "wait layer NewGuideFive 10\nwait touchable Button_Img 10\ntap Button_Img\n"
        "wait layer CreateChar 10\n"
        "type img_zhong/TextField_jueseming ";
    static constexpr const char* kCreation = "tap img_zhong/Btn_chuangjianjuese\n";
    static constexpr const char* kLoad =
        "wait scene Gonggao 10\n"
        "tap img_zhong/Btn_ok\n"
        "wait scene MainScene 30\n";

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
    std::unique_ptr<RequestJourney> journey;
    std::unique_ptr<player::Player> player;
    std::string played;    // what the player printed
    bool hadRole = false;  // the last entry found a character
};

}  // namespace e2e
