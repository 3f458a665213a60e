#pragma once

#include <gtest/gtest.h>

#include <string>

#include "server/DevServer.h"
#include "support/TestEnv.h"

namespace devtest {

// A server of its own on a fresh database for every test.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tova::test::TestEnv::makeDir("devserver");
        db = dir + "dev.sqlite";
        ASSERT_TRUE(server.start(db)) << server.log();
    }
    void TearDown() override {
        // A clean stop on SIGTERM is part of what every test checks.
        EXPECT_EQ(server.stop(), 0) << server.log();
    }

    // A player with a character and the loading chain done.
    void enter(Player& p, const std::string& name, const std::string& nick) {
        std::string error = p.enter(server, name, nick);
        ASSERT_EQ(error, "") << server.log();
    }

    std::string dir, db;
    DevServer server;
};

// Figures of the loading answers (chain order: 212, 217, 213, 214, 215, 211, 301, 219, 220, 304).
inline const Json::Value& cards(Player& p) {
    return p.loaded[3]["card"];
}
inline const Json::Value& character(Player& p) {
    return p.loaded[5];
}

}  // namespace devtest
