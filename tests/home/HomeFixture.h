#pragma once

// Screen tests of the home tabs: a connection to a loopback peer so requests are really queued,
// and a look at what went out on the wire.

#include <string>

#include "cards/TovaCardWidgets.h"
#include "data/TableLoader.h"
#include "net/TovaRequests.h"
#include "support/NetFixtures.h"
#include "ui/ScreenFixture.h"
#include "ui/TouchDispatcher.h"

namespace tova {
namespace test {

class ConnectedScreenFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        registerCardWidgets();
        loadAllTables();
        data->playerInfo->setBaseInfo(new BaseInfo());
        SocketManager::getInstance()->startSocket("127.0.0.1", peer.port());
        ASSERT_TRUE(peer.accept());
    }

    template <class T>
    T* show(engine::Node* parent = nullptr) {
        T* screen = T::create();
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        (parent ? parent : scene)->addChild(screen);
        step(1);
        EXPECT_EQ(screen->problems(), 0) << screen->screenName();
        return screen;
    }
    template <class W>
    static W* widget(const std::string& path) {
        return dynamic_cast<W*>(engine::TouchDispatcher::getInstance()->findWidget(path));
    }
    // The widget at `path` under the screen's own layout (other layers may hold the same names).
    template <class W = engine::Widget>
    static W* under(ScreenBase* screen, const std::string& path) {
        std::string problem;
        return screen ? dynamic_cast<W*>(ScreenBase::resolve(screen->layoutRoot(), path,
                                                             WidgetKind::Widget, problem))
                      : nullptr;
    }
    static bool tapUnder(ScreenBase* screen, const std::string& path) {
        return tapWidget(under(screen, path));
    }
    static bool tapWidget(engine::Widget* w) {
        return w && engine::TouchDispatcher::getInstance()->tapWidget(w);
    }
    // The next frame on the wire is `request` (as its builder writes it).
    bool nextOnWire(const Request& request) {
        const std::string frame = encodedFrame(request.commandId, request.body);
        std::string got;
        return peer.readExactly(frame.size(), got, 2000) && got == frame;
    }

    TcpPeer peer;
};

}  // namespace test
}  // namespace tova
