#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actions/Action.h"
#include "base/Ref.h"
#include "scene/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace engine::test {

// Every engine test starts from a director with no scene and must leave no object behind.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        liveBefore_ = Ref::liveObjects();
    }
    void TearDown() override {
        Director::getInstance()->reset();
        EXPECT_EQ(Ref::liveObjects(), liveBefore_) << "objects left alive by the test";
    }

    // Outlives every node of the test (TearDown destroys what is left, and they log their death).
    std::vector<std::string> log;

    static Director* director() { return Director::getInstance(); }
    static void frames(int n) { Director::getInstance()->stepFrames(n); }
    // Runs a fresh scene and applies it (one frame).
    static Scene* runScene() {
        Scene* scene = Scene::create();
        director()->runWithScene(scene);
        frames(1);
        return scene;
    }

private:
    long liveBefore_ = 0;
};

// Writes what happens to it into a log: "name:start", "name:<t>", "name:stop".
class ProbeAction : public ActionInterval {
public:
    static ProbeAction* create(float duration, std::vector<std::string>* log, std::string name) {
        auto* probe = new ProbeAction();
        probe->log_ = log;
        probe->name_ = std::move(name);
        return autoreleasedOrNull(probe, probe->initWithDuration(duration));
    }
    ProbeAction* clone() const override { return create(duration_, log_, name_); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        log_->push_back(name_ + ":start");
    }
    void update(float t) override {
        char text[32];
        std::snprintf(text, sizeof text, ":%.3f", double(t));
        log_->push_back(name_ + text);
    }
    void stop() override {
        log_->push_back(name_ + ":stop");
        ActionInterval::stop();
    }

private:
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

// A node (or scene) that logs its own life in the scene; `log` must outlive it.
template <class Base>
class Logging : public Base {
public:
    static Logging* create(std::vector<std::string>* log, std::string name) {
        auto* node = new Logging();
        node->log_ = log;
        node->name_ = std::move(name);
        return autoreleasedOrNull(node, node->init());
    }
    ~Logging() override { log_->push_back(name_ + ":destroyed"); }
    void onEnter() override {
        log_->push_back(name_ + ":enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        log_->push_back(name_ + ":enterDone");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        log_->push_back(name_ + ":exitStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        log_->push_back(name_ + ":exit");
        Base::onExit();
    }
    void cleanup() override {
        log_->push_back(name_ + ":cleanup");
        Base::cleanup();
    }

private:
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

using LoggingNode = Logging<Node>;
using LoggingScene = Logging<Scene>;

}  // namespace engine::test
