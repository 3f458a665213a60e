#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/Array.h"
#include "base/Dictionary.h"
#include "base/Value.h"
#include "cards/TovaCardWidgets.h"
#include "data/TableLoader.h"
#include "platform/NotificationCenter.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScreenFixture.h"

namespace tova::test {

// A screen fixture with the content's tables and card widgets, a player with a name and a record of
// the notifications a test listens to.
class StoryFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        registerCardWidgets();  // as the launch does
        loadAllTables();
        data->playerInfo->setBaseInfo(new BaseInfo());
        std::snprintf(data->playerInfo->baseInfo->nick, sizeof data->playerInfo->baseInfo->nick,
                      "%s", "阿青");
        data->playerInfo->setPtJindu(new FbJindu{1, 1, 1});
        data->playerInfo->setHdJindu(new FbJindu{1, 1, 1});
    }
    void TearDown() override {
        engine::NotificationCenter::getInstance()->removeAllObservers(&observer);
        ScreenFixture::TearDown();
    }

    // Connects the socket client to a loopback peer, so that requests go out (and are counted
    // in `sent`); the peer reads none of them.
    void connect() {
        SocketManager::getInstance()->startSocket("127.0.0.1", peer.port());
        ASSERT_TRUE(peer.accept());
    }

    // Counts the posts of `name` (with the integer each carried, -1 for none).
    void record(const std::string& name) {
        engine::NotificationCenter::getInstance()->addObserver(
            &observer, name, [this, name](engine::Ref* object) {
                auto* number = dynamic_cast<engine::Integer*>(object);
                posted.emplace_back(name, number ? number->getValue() : -1);
            });
    }
    int postsOf(const std::string& name) const {
        int n = 0;
        for (const auto& post : posted) n += post.first == name ? 1 : 0;
        return n;
    }

    static engine::Dictionary* row(
        std::initializer_list<std::pair<const char*, std::string>> fields) {
        engine::Dictionary* r = engine::Dictionary::create();
        for (const auto& [key, value] : fields) r->setObject(engine::String::create(value), key);
        return r;
    }

    // The first child of `parent` that is a T, or null.
    template <class T>
    static T* childOf(engine::Node* parent) {
        for (engine::Node* child : parent->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }

    static engine::Widget* widget(const std::string& path) {
        return engine::TouchDispatcher::getInstance()->findWidget(path);
    }
    static std::string labelText(const std::string& path) {
        auto* label = dynamic_cast<engine::Label*>(widget(path));
        return label ? label->getText() : "missing";
    }
    // The picture an image shows ("hidden" when it is not visible).
    static std::string imageShown(const std::string& path) {
        auto* image = dynamic_cast<engine::ImageView*>(widget(path));
        if (!image) return "missing";
        return image->isVisible() ? image->getPicture().getName() : "hidden";
    }

    test::TcpPeer peer;
    engine::Integer observer{0};
    std::vector<std::pair<std::string, int>> posted;
};

}  // namespace tova::test
