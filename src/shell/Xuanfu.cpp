/*
 * Lets the player choose a game server and opens the connection to it. init binds the widgets and
 * builds one list entry per server; a tap on the server button swaps the main view for the list,
 * and a choice there or the recommended button swaps it back. The choice lives in TovaData's
 * curServer, which the labels and the connect step both read. After connecting, two notifications
 * follow in turn: the first link's answer sets hadRole_ and asks for the announcement, and the
 * announcement's answer picks the next scene from hadRole_.
 */
#include "shell/Xuanfu.h"

#include <cstdlib>
#include <string>

#include "base/Dictionary.h"
#include "base/Value.h"
#include "data/TovaData.h"
#include "guide/NewGuide.h"
#include "net/SocketManager.h"
#include "net/TovaRequests.h"
#include "scene/Director.h"
#include "scene/Transition.h"
#include "shell/Gonggao.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/ListView.h"

namespace tova {

namespace {

// Visibility and the enabled state change together, so a hidden widget is not left enabled behind
// the other view. A null widget is skipped.
void setShown(engine::Widget* widget, bool shown) {
    if (!widget) return;
    widget->setVisible(shown);
    widget->setEnabled(shown);
}

constexpr WidgetAt<engine::Button> kBtnXuanfu{"img_zhong/Btn_xuanfu"};
constexpr WidgetAt<engine::Label> kLabServername{"img_zhong/Btn_xuanfu/Lab_servername"};
constexpr WidgetAt<engine::Button> kBtnLianjie{"img_zhong/Btn_lianjie"};
constexpr WidgetAt<engine::ImageView> kImgLogo{"img_zhong/Img_logo"};
constexpr WidgetAt<engine::Layout> kPanelServerlist{"Panel_serverlist"};
constexpr WidgetAt<engine::ListView> kListServer{"Panel_serverlist/List_server"};
constexpr WidgetAt<engine::Button> kBtnTuijian{"Panel_serverlist/Btn_tuijian"};
constexpr WidgetAt<engine::Label> kBtnTuijianLabServername{
    "Panel_serverlist/Btn_tuijian/Lab_servername"};
}  // namespace

const ScreenUses Xuanfu::kUses = {
    "Xuanfu",
    "tovaui/xuanfu.csb",
    {
        kBtnXuanfu,
        kLabServername,
        kBtnLianjie,
        kImgLogo,
        kPanelServerlist,
        kListServer,
        kBtnTuijian,
        kBtnTuijianLabServername,
    },
    {},
    {},
};

Xuanfu* Xuanfu::create() {
    return engine::createAutoreleased<Xuanfu>();
}

// Both answers arrive as notifications, so their handlers are registered at construction, before
// this screen sends a request.
Xuanfu::Xuanfu() : Screen(kUses) {
    observe("MSG_FIRSTLINK_999", &Xuanfu::receiveFirstLinkData);
    observe("MSG_GETGONGGAO_218", &Xuanfu::receiveGonggaoData);
}

bool Xuanfu::init() {
    if (!Screen::init() || !buildLayout()) return false;
    TovaData* data = TovaData::getCData();
    serverButton_ =
        static_cast<engine::Button*>(onTouchEnded(kBtnXuanfu, &Xuanfu::selectServerlist));
    serverName_ = bind(kLabServername);
    connectButton_ =
        static_cast<engine::Button*>(onTouchEnded(kBtnLianjie, &Xuanfu::jumpIntoGameCallback));
    logo_ = bind(kImgLogo);
    listPanel_ = bind(kPanelServerlist);
    list_ = bind(kListServer);
    onTouchEnded(kBtnTuijian, &Xuanfu::tuijianSelect);
    recommendedName_ = bind(kBtnTuijianLabServername);
    serverName_->setText(data->curServer.name);
    // The screen opens in its main view. The list is switched off separately from its panel, and
    // selectServerlist switches both on again.
    setShown(listPanel_, false);
    list_->setEnabled(false);
    list_->setTouchEnabled(false);

    // A copy, so that an entry's index stays valid for selectOver even if TovaData's list is
    // replaced while this screen is open.
    servers_ = data->serverList;
    for (size_t i = 0; i < servers_.size(); ++i) {
        engine::Layout* item = engine::Layout::create();
        engine::Button* entry = engine::Button::create();
        entry->loadTextures("serverbg.png", "serverbg.png", "", engine::TextureSource::Frame);
        // The name carries the index into servers_: the third server's entry is named "2", which
        // selectOver parses back.
        entry->setName(std::to_string(i));
        entry->addTouchEventListener([this](engine::Ref* sender, engine::TouchEventType type) {
            if (type == engine::TouchEventType::Ended) selectOver(sender);
        });
        // Without its picture (content may lack it) the entry keeps a size to be tapped on.
        if (entry->getSize().width <= 0) entry->setSize(engine::Size(400, 64));
        const engine::Size size = entry->getSize();
        item->setSize(size);
        entry->setPosition(engine::Vec2(size.width / 2, size.height / 2));
        engine::ImageView* dot =
            engine::ImageView::create("serverstatusgreen.png", engine::TextureSource::Frame);
        // Offsets are fractions of the entry's size: at the fallback size of 400 by 64 the dot
        // sits at x = -140 and the badge below at (-160, 27.52).
        dot->setPosition(engine::Vec2(-0.35f * size.width, 0));
        entry->addChild(dot);
        engine::Label* name = engine::Label::create(servers_[i].name, "", 20);
        entry->addChild(name);
        if (i + 1 == servers_.size()) {
            engine::ImageView* badge =
                engine::ImageView::create("new.png", engine::TextureSource::Frame);
            badge->setName("new");
            badge->setPosition(engine::Vec2(-0.4f * size.width, 0.43f * size.height));
            entry->addChild(badge);
        }
        item->addChild(entry);
        list_->pushBackCustomItem(item);
    }
    hadRole_ = false;
    return true;
}

// The recommended label is refilled from curServer at each opening, so once another server has
// been chosen it shows that one.
void Xuanfu::selectServerlist(engine::Ref* sender) {
    setShown(listPanel_, true);
    list_->setEnabled(true);
    list_->setTouchEnabled(true);
    if (auto* tapped = dynamic_cast<engine::Widget*>(sender)) {
        tapped->setVisible(false);
        tapped->setTouchEnabled(false);
    }
    setShown(connectButton_, false);
    logo_->setVisible(false);
    recommendedName_->setText(TovaData::getCData()->curServer.name);
}

// Undoes what selectServerlist changed, including the server button's touch flag, which setShown
// does not cover.
void Xuanfu::showMainView() {
    setShown(serverButton_, true);
    if (serverButton_) serverButton_->setTouchEnabled(true);
    setShown(connectButton_, true);
    logo_->setVisible(true);
    setShown(listPanel_, false);
    list_->setEnabled(false);
    list_->setTouchEnabled(false);
}

// The main view comes back first, so the list closes even when the sender is no widget or its name
// gives an index outside servers_; curServer then stays as it was.
void Xuanfu::selectOver(engine::Ref* sender) {
    showMainView();
    auto* entry = dynamic_cast<engine::Widget*>(sender);
    if (!entry) return;
    const long index = std::strtol(entry->getName().c_str(), nullptr, 10);
    if (index < 0 || static_cast<size_t>(index) >= servers_.size()) return;
    TovaData::getCData()->curServer = servers_[static_cast<size_t>(index)];
    serverName_->setText(servers_[static_cast<size_t>(index)].name);
}

// The button already shows curServer's name, so taking the recommendation needs no change to the
// selection.
void Xuanfu::tuijianSelect(engine::Ref* /*sender*/) {
    showMainView();
}

void Xuanfu::jumpIntoGameCallback(engine::Ref* /*sender*/) {
    const GameServer& server = TovaData::getCData()->curServer;
    // With an empty address or a port of zero or below nothing is started and the tap has no
    // effect.
    if (server.ip[0] == '\0' || server.socketPort <= 0) return;
    // The connection opens on the send thread; the first link waits in its queue meanwhile, and
    // a connection that cannot be made comes back as the connection pop-up.
    SocketManager::getInstance()->startSocket(server.ip, server.socketPort);
    TovaRequests::send(TovaRequests::firstLink());
}

// An answer that is no dictionary or lacks "hadrole" counts as no character, as does the value 0.
// hadRole_ is stored before the announcement is requested, because receiveGonggaoData decides by
// it.
void Xuanfu::receiveFirstLinkData(engine::Ref* object) {
    auto* answer = dynamic_cast<engine::Dictionary*>(object);
    auto* role = answer ? answer->get<engine::Integer>("hadrole") : nullptr;
    hadRole_ = role && role->getValue() != 0;
    TovaRequests::send(TovaRequests::getGonggao());
}

void Xuanfu::receiveGonggaoData(engine::Ref* /*object*/) {
    TovaData* data = TovaData::getCData();
    engine::Director* director = engine::Director::getInstance();
    // The answer's content is not read here; its arrival is the signal to leave. isXinshou is set
    // before the next scene is built, so code running during that scene's creation already sees
    // the new value.
    if (hadRole_) {
        data->isXinshou = false;
        director->replaceScene(engine::TransitionCrossFade::create(0.5f, Gonggao::scene()));
    } else {
        data->isXinshou = true;
        director->replaceScene(engine::TransitionFade::create(2.0f, NewGuide::scene()));
    }
}

}  // namespace tova
