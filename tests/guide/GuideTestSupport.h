#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "data/TovaData.h"
#include "platform/NotificationCenter.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "support/TestEnv.h"
#include "ui/TouchDispatcher.h"

namespace tova::test {

// A running scene of a window `height` points high, a clean data store and a record of the
// guide's notifications.
class GuideFixture : public ::testing::Test {
protected:
    void SetUp() override {
        TestEnv::freshUserDefaults("guide");
        TovaDataTestAccess::rebuild();
        engine::Director::getInstance()->reset();
        engine::TouchDispatcher::getInstance()->reset();
    }
    void TearDown() override {
        engine::NotificationCenter::getInstance()->removeAllObservers(&observer);
        engine::TouchDispatcher::getInstance()->reset();
        engine::Director::getInstance()->reset();
    }

    void runScene(float width = 640, float height = 960) {
        engine::Director::getInstance()->setFrameSize(width, height);
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        step(1);
    }

    static void step(int frames) { engine::Director::getInstance()->stepFrames(frames); }
    // Steps the virtual clock by at least `seconds`.
    static void advance(float seconds) { step(static_cast<int>(seconds * 60.0f + 0.5f) + 1); }

    // Records every post of `name` with the integer it carries (-1 for none).
    void record(const std::string& name) {
        engine::NotificationCenter::getInstance()->addObserver(
            &observer, name, [this, name](engine::Ref* object) {
                auto* number = dynamic_cast<engine::Integer*>(object);
                posted.emplace_back(name, number ? number->getValue() : -1);
            });
    }

    // Adds a line of talk to the guide table.
    static void addTalk(int step, const std::string& shifu, const std::string& tishi) {
        engine::Dictionary* row = engine::Dictionary::create();
        row->setObject(engine::String::create(std::to_string(step)), "index");
        row->setObject(engine::String::create(shifu), "shifu");
        row->setObject(engine::String::create(tishi), "tishi");
        TovaData::getCData()->tables.xinshouyindao->addObject(row);
    }

    engine::Scene* scene = nullptr;
    engine::Integer observer{0};
    std::vector<std::pair<std::string, int>> posted;
};

}  // namespace tova::test
