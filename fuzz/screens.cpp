// The screens' side of the answers: a screen that waits for an answer gets a fuzzed one the way a
// phone gets it. The body lands in the message mailbox under its command id, the scene's
// dispatcher takes it at its next tick (writing the store and posting the notification, or
// showing the pop-up), and the screen, which observes that notification, redraws, animates and
// opens what it opens, for two seconds of the virtual clock.
//
// Input: the command id in decimal on the first line, the body after it (the seeds are answers
// the journeys recorded: tova-headless --answers DIR). An id no screen waits for is delivered to
// one of the screens all the same, as an answer the server was never asked for.
#include <cstdlib>
#include <functional>
#include <string>

#include "FuzzSupport.h"
#include "base/Ref.h"
#include "battle/Zhunbei.h"
#include "cards/KazubianchengNew.h"
#include "cards/Qianghua.h"
#include "data/TableLoader.h"
#include "data/TovaData.h"
#include "draw/ChoukaWai.h"
#include "friends/FriendTabs.h"
#include "friends/Haoyouxuanze.h"
#include "home/Qiandao.h"
#include "home/Shangcheng.h"
#include "home/Zhongzhuanzhan.h"
#include "net/Message.h"
#include "net/SocketClient.h"
#include "net/SocketManager.h"
#include "net/SocketProtocolManager.h"
#include "platform/Log.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "shell/CreateChar.h"
#include "shell/Gonggao.h"
#include "shell/Xuanfu.h"
#include "ui/CustomPop.h"

using namespace tova;

namespace {

using Make = std::function<engine::Node*()>;

// Each answer and the screen that sends its request and waits for it.
const struct {
    int id;
    Make make;
} kWaiting[] = {
    {999, [] { return Xuanfu::create(); }},
    {218, [] { return Xuanfu::create(); }},
    {201, [] { return CreateChar::create(); }},
    {211, [] { return Gonggao::create(); }},
    {212, [] { return Gonggao::create(); }},
    {213, [] { return Gonggao::create(); }},
    {214, [] { return Gonggao::create(); }},
    {215, [] { return Gonggao::create(); }},
    {217, [] { return Gonggao::create(); }},
    {219, [] { return Gonggao::create(); }},
    {220, [] { return Gonggao::create(); }},
    {301, [] { return Gonggao::create(); }},
    {304, [] { return Gonggao::create(); }},
    {222, [] { return KazubianchengNew::create(); }},
    {252, [] { return Zhunbei::create(); }},
    {253, [] { return Haoyouxuanze::create(); }},
    {509, [] { return Haoyouxuanze::create(); }},
    {262, [] { return Qianghua::create(); }},
    {264, [] { return Qianghua::create(); }},
    {303, [] { return Shangcheng::create(); }},
    {351, [] { return Shangcheng::create(); }},
    {313, [] { return ChoukaWai::create(); }},
    {315, [] { return ChoukaWai::create(); }},
    {401, [] { return Qiandao::create(); }},
    {402, [] { return Zhongzhuanzhan::create(); }},
    {501, [] { return Haoyouliebiao::create(); }},
    {504, [] { return Haoyouliebiao::create(); }},
    {503, [] { return Haoyouqingqiu::create(); }},
    {505, [] { return Haoyouqingqiu::create(); }},
    {508, [] { return Haoyouqingqiu::create(); }},
    {502, [] { return Haoyousousuo::create(); }},
    {506, [] { return Haoyousousuo::create(); }},
};
constexpr size_t kScreens = sizeof kWaiting / sizeof kWaiting[0];

// A received frame of `id` holding `body`, as the receive thread leaves it in the mailbox.
Message* received(int id, const std::string& body) {
    auto* message = new Message();
    message->autorelease();
    for (int i = 0; i < 4; ++i)
        message->command[i] = static_cast<unsigned char>(static_cast<uint32_t>(id) >> (24 - 8 * i));
    message->data.assign(body.begin(), body.end());
    message->data.push_back('\0');
    return message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = [] {
        fuzz::scratch();
        engine::setLogSink([](const std::string&) {});
        loadAllTables();
        // As the launch installs it: refusals and connection errors show the pop-up.
        SocketProtocolManager::setPopUpHook(
            [](const char* text, long code) { CustomPop::show(text, code); });
        return true;
    }();
    (void)loaded;
    TovaData* store = TovaData::getCData();
    fuzz::resetPlayer(store);

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const int id = static_cast<int>(std::strtol(input.substr(0, newline).c_str(), nullptr, 10));
    const std::string body = newline == std::string::npos ? "" : input.substr(newline + 1);
    size_t pick = 0;
    while (pick < kScreens && kWaiting[pick].id != id) ++pick;
    if (pick == kScreens) pick = static_cast<size_t>(id < 0 ? -(id + 1) : id) % kScreens;

    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(SocketProtocolManager::create());
    if (engine::Node* screen = kWaiting[pick].make()) scene->addChild(screen);
    director->runWithScene(scene);
    director->stepFrames(2);
    {
        MyLock lock(SocketClient::queueMutex());
        store->messageMailbox->setObject(received(id, body), id);
    }
    director->stepFrames(120);

    // Nothing of this run is left for the next: the scene, the requests the screens queued, the
    // pop-up.
    director->reset();
    CustomPop::currentPop = nullptr;
    SocketManager::getInstance()->stopSocket();
    {
        MyLock lock(SocketClient::queueMutex());
        store->messageMailbox->removeAllObjects();
    }
    engine::AutoreleasePool::getInstance()->clear();
    return 0;
}
