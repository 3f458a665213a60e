/*
 * Builds the JSON bodies of the requests to the game server and passes finished ones to the
 * connection. A builder copies what it needs from the data store and its arguments into a Request,
 * and nothing goes out until that Request is given to send(). The store is read at the moment of
 * the call, so the fields a request depends on must be set before its builder runs. Builders leave
 * the store unchanged.
 */
#include "net/TovaRequests.h"

#include <json/json.h>

#include "data/TovaData.h"
#include "net/SocketManager.h"

namespace tova {
namespace TovaRequests {

namespace {

// Serialises the body at once, so later store changes do not reach a Request that is already
// built.
Request make(int commandId, const Json::Value& body, bool withWaitLayer) {
    return Request{commandId, compactJson(body), withWaitLayer};
}

TovaData* store() {
    return TovaData::getCData();
}

// {"plyid": playerId}, the body of most list requests.
Json::Value playerBody() {
    Json::Value body(Json::objectValue);
    body["plyid"] = store()->playerId;
    return body;
}

// Without a wait layer the scene stays uncovered. The answer can still end a wait layer that
// another request put up, because the dispatcher does not match answers to requests.
Request loading(int commandId) {
    return make(commandId, playerBody(), false);
}
Request withPlayer(int commandId) {
    return make(commandId, playerBody(), true);
}

// Shared by the battle start and battle result requests. Both name the same stage only while these
// store fields stay unchanged between the two calls.
Json::Value stageBody() {
    Json::Value body(Json::objectValue);
    body["zhang"] = store()->curZhangId;
    body["jie"] = store()->curJieId;
    body["guan"] = store()->curXiaoguanId;
    // The wire value is one higher than the store's: fbMode 0 goes out as diff 1.
    body["diff"] = store()->fbMode + 1;
    return body;
}

Request withFriend(int commandId, int friendId) {
    Json::Value body(Json::objectValue);
    body["friendId"] = friendId;
    return make(commandId, body, true);
}

Request draw(int commandId, int type) {
    Json::Value body(Json::objectValue);
    body["type"] = type;
    return make(commandId, body, true);
}

}  // namespace

std::string compactJson(const Json::Value& value) {
    Json::FastWriter writer;
    // FastWriter would otherwise end the text with a newline, which would become part of the frame
    // body.
    writer.omitEndingLineFeed();
    return writer.write(value);
}

// The body is framed into a new Message before the call returns, so a temporary Request is fine
// here. With no client, or a stopped one, the request is dropped and the caller is not told.
void send(const Request& request) {
    SocketManager* manager = SocketManager::getInstance();
    if (request.withWaitLayer)
        manager->sendMessage(request.body.c_str(), request.commandId);
    else
        manager->sendMessageNoWaitingLayer(request.body.c_str(), request.commandId);
}

Request firstLink() {
    Json::Value body(Json::objectValue);
    body["skey"] = store()->loginSkey;
    return make(999, body, true);
}

Request getGonggao() {
    Json::Value body(Json::objectValue);
    body["gonggaoid"] = 1;
    return make(218, body, true);
}

Request createChar(const std::string& nick, const std::string& desc) {
    Json::Value body(Json::objectValue);
    body["nick"] = nick;
    body["sex"] = 1;
    body["party"] = 2;
    body["icon"] = "xxx.png";
    body["desc"] = desc;
    return make(201, body, true);
}

Request getCharInfo() {
    return loading(211);
}
Request getPropInfo() {
    return loading(212);
}
Request getEquipInfo() {
    return loading(213);
}
Request getAllCard() {
    return loading(214);
}
Request getJindu() {
    return loading(215);
}

// Unlike the other list requests, this one repeats its command id inside the body.
Request getMaterialInfo() {
    Json::Value body = playerBody();
    body["commandId"] = 217;
    return make(217, body, false);
}

Request getTransitInfo() {
    Json::Value body(Json::objectValue);
    body["loginTime"] = store()->loginTime;
    return make(219, body, false);
}

Request getSocialCard() {
    return loading(220);
}
Request getStoreList() {
    return loading(301);
}
Request getDiamondList() {
    return loading(304);
}

Request sendKazu() {
    // Without player or base info all five slots are sent as -1.
    const BaseInfo* base = store()->playerInfo ? store()->playerInfo->baseInfo : nullptr;
    std::string slots;
    // Slots are joined into one string, not a JSON array, and empty ones keep their place: 12, -1,
    // 7, -1, -1 gives "12,-1,7,-1,-1".
    for (int i = 0; i < 5; ++i) {
        if (i > 0) slots += ',';
        slots += std::to_string(base ? base->cardgroup[i] : -1);
    }
    Json::Value body(Json::objectValue);
    body["cardgroup"] = slots;
    return make(222, body, true);
}

Request updateSocialCard(int cardSeq) {
    Json::Value body(Json::objectValue);
    body["cardSeq"] = cardSeq;
    return make(505, body, true);
}

Request qianghua() {
    std::string materials;
    for (int32_t seq : store()->sucaiSeqs) {
        // Here -1 entries are left out, so positions are not kept.
        if (seq == -1) continue;
        // Testing the text instead of an index avoids a leading comma when the first entries are
        // skipped: -1, 31, -1, 45 gives "31,45". With nothing chosen, "res" is an empty string.
        if (!materials.empty()) materials += ',';
        materials += std::to_string(seq);
    }
    Json::Value body(Json::objectValue);
    body["owner"] = store()->qMaincardSeq;
    body["res"] = materials;
    return make(262, body, true);
}

Request jinjie() {
    Json::Value body(Json::objectValue);
    body["owner"] = store()->jMaincardSeq;
    body["slaver"] = store()->jFukaSeq;
    return make(264, body, true);
}

Request yiciChouka(int type) {
    return draw(313, type);
}
Request shiciChouka(int type) {
    return draw(315, type);
}
Request zhandoukaishi() {
    return make(252, stageBody(), true);
}
Request newZhandoukaishi() {
    return make(253, stageBody(), true);
}

Request zhandoujieguo() {
    Json::Value body = stageBody();
    body["win"] = store()->battleWin;
    const FriendInfo* partner = store()->playerInfo ? &store()->playerInfo->battleFriend : nullptr;
    // A missing player and a fid of -1 both mean no partner. The null test must come first, and
    // isFriend is then sent as -1 too, whatever the store holds.
    const bool none = !partner || partner->fid == -1;
    body["friendId"] = none ? -1 : partner->fid;
    body["isFriend"] = none ? -1 : partner->isFriend;
    return make(256, body, true);
}

Request getFriendList() {
    return withPlayer(501);
}
Request delFriend(int friendId) {
    return withFriend(507, friendId);
}
Request getFriendReq() {
    return withPlayer(508);
}
Request acceptFriendReq(int friendId) {
    return withFriend(503, friendId);
}
Request refuseFriendReq(int friendId) {
    return withFriend(504, friendId);
}

Request searchFriend(const std::string& friendName) {
    Json::Value body(Json::objectValue);
    body["friendName"] = friendName;
    return make(506, body, true);
}

Request friendReq(int friendId) {
    return withFriend(502, friendId);
}
Request getRandomFriendList() {
    return withPlayer(509);
}

Request buyGoods(int type, int id) {
    Json::Value body(Json::objectValue);
    body["type"] = type;
    body["id"] = id;
    return make(303, body, true);
}

Request buyDiamond() {
    const DiamondOrder& order = store()->diamondOrder;
    Json::Value body = playerBody();
    body["diamondDesc"] = order.desc;
    body["quantity"] = order.quantity;
    body["backKey"] = order.purchaseRef;
    return make(302, body, true);
}

// Carries the stored order id instead of the player id, so payOrderId must be set first.
Request buyDiamondWithChannel(const std::string& diamondDesc) {
    Json::Value body(Json::objectValue);
    body["wholeOrderId"] = store()->payOrderId;
    body["diamondDesc"] = diamondDesc;
    return make(351, body, true);
}

Request getLoginPrize() {
    Json::Value body(Json::objectValue);
    body["dayNum"] = store()->loginDays;
    return make(401, body, true);
}

Request chargeTransit(const std::string& chargeTransitIds) {
    Json::Value body(Json::objectValue);
    body["chargeTransitIds"] = chargeTransitIds;
    return make(402, body, true);
}

// Reads nothing from the store and adds no wait layer, so sending it never covers the running
// scene.
Request heartbeat() {
    Json::Value body(Json::objectValue);
    body["6"] = 666;
    return make(666, body, false);
}

}  // namespace TovaRequests
}  // namespace tova
