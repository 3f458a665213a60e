#pragma once

#include <string>

namespace Json {
class Value;
}

namespace tova {

// One request of the catalogue: its command id, its compact JSON body and whether the wait
// layer covers the screen until the next answer.
struct Request {
    int commandId = 0;
    std::string body;
    bool withWaitLayer = true;
};

// Builders for every request the client sends to the game server. Screens call
// `TovaRequests::send(TovaRequests::heartbeat())` and the like; the values that the store holds
// are read from TovaData, the rest are arguments. Main thread.
namespace TovaRequests {

// The compact form of the JSON writer, without the line feed it appends.
std::string compactJson(const Json::Value& value);
// Hands the request to the socket facade, with or without the wait layer.
void send(const Request& request);

// Account and loading.
Request firstLink();   // 999 "skey": loginSkey
Request getGonggao();  // 218 "gonggaoid": 1
// 201; `desc` is the interface text 1018 (getTextById(1018)), which the creation screen passes.
Request createChar(const std::string& nick, const std::string& desc);
Request getCharInfo();      // 211
Request getPropInfo();      // 212
Request getEquipInfo();     // 213
Request getAllCard();       // 214
Request getJindu();         // 215
Request getMaterialInfo();  // 217
Request getTransitInfo();   // 219 "loginTime"
Request getSocialCard();    // 220
Request getStoreList();     // 301
Request getDiamondList();   // 304

// Cards, deck and battle.
Request sendKazu();                     // 222 the five deck slots of the character record
Request updateSocialCard(int cardSeq);  // 505
Request qianghua();                     // 262 qMaincardSeq and the chosen materials
Request jinjie();                       // 264 jMaincardSeq and jFukaSeq
Request yiciChouka(int type);           // 313
Request shiciChouka(int type);          // 315
Request zhandoukaishi();                // 252 the older battle start
Request newZhandoukaishi();             // 253
Request zhandoujieguo();                // 256 the battle result with its partner

// Friends.
Request getFriendList();                              // 501
Request delFriend(int friendId);                      // 507
Request getFriendReq();                               // 508
Request acceptFriendReq(int friendId);                // 503
Request refuseFriendReq(int friendId);                // 504
Request searchFriend(const std::string& friendName);  // 506
Request friendReq(int friendId);                      // 502
Request getRandomFriendList();                        // 509

// Shop and rewards.
Request buyGoods(int type, int id);                             // 303
Request buyDiamond();                                           // 302 the pending order
Request buyDiamondWithChannel(const std::string& diamondDesc);  // 351 payOrderId
Request getLoginPrize();                                        // 401 loginDays
Request chargeTransit(const std::string& chargeTransitIds);     // 402

// Keep-alive: {"6":666}, without the wait layer.
Request heartbeat();  // 666

}  // namespace TovaRequests
}  // namespace tova
