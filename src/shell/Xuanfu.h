#pragma once

#include <vector>

#include "data/TovaRecords.h"
#include "ui/Screen.h"

namespace engine {
class Button;
class ImageView;
class Label;
class Layout;
class ListView;
}  // namespace engine

namespace tova {

// The server selection over the login screen. The main view shows the recommended server, the
// connect button and the logo; the list view shows every server of the login answer (the last
// one with the "new" badge). Connecting sends the first link (999), then the announcement (218);
// a player with a character goes on to the announcement and loading, a new one to the opening
// story pages.
class Xuanfu : public Screen<GlobeLayer> {
public:
    static const ScreenUses kUses;
    static Xuanfu* create();
    Xuanfu();
    bool init() override;

    void selectServerlist(engine::Ref* sender);
    void selectOver(engine::Ref* sender);
    void tuijianSelect(engine::Ref* sender);
    void jumpIntoGameCallback(engine::Ref* sender);
    void receiveFirstLinkData(engine::Ref* object);
    void receiveGonggaoData(engine::Ref* object);

    bool hadRole() const { return hadRole_; }
    const std::vector<GameServer>& servers() const { return servers_; }

private:
    void showMainView();

    engine::Button* serverButton_ = nullptr;
    engine::Label* serverName_ = nullptr;
    engine::Button* connectButton_ = nullptr;
    engine::ImageView* logo_ = nullptr;
    engine::Layout* listPanel_ = nullptr;
    engine::ListView* list_ = nullptr;
    engine::Label* recommendedName_ = nullptr;
    std::vector<GameServer> servers_;
    bool hadRole_ = false;
};

}  // namespace tova
