/*
 * Builds the JSON bodies for the account service and hands them to the HTTP manager. A builder
 * only fills an AccountRequest, and nothing leaves the client until send passes its action and
 * body on. The channel builders also read the data store at the moment they are called, so the
 * store has to be filled first. priceOf and productName turn a package description into the price
 * and name an order can carry.
 */
#include "net/AccountRequests.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/TovaData.h"
#include "net/HttpManager.h"

namespace tova {
namespace AccountRequests {

namespace {

AccountRequest account(const char* action, const std::string& username,
                       const std::string& password) {
    AccountRequest request{action, Json::Value(Json::objectValue)};
    request.body["username"] = username;
    request.body["password"] = password;
    return request;
}

}  // namespace

AccountRequest login(const std::string& username, const std::string& password) {
    return account("login", username, password);
}

AccountRequest fastLogin(const std::string& account) {
    // Qualified because the parameter hides the helper of the same name.
    return AccountRequests::account("fastlogin", account, account);
}

AccountRequest reg(const std::string& username, const std::string& password) {
    return account("reg", username, password);
}

AccountRequest channelReg(const std::string& channelToken) {
    AccountRequest request{"channelreg", Json::Value(Json::objectValue)};
    request.body["channelId"] = TovaData::getCData()->channelId;
    request.body["channelToken"] = channelToken;
    return request;
}

AccountRequest createPayOrder(int productId, const std::string& productName, int orderPrice) {
    const PlayerInfo* player = TovaData::getCData()->playerInfo;
    // Without a player or channel user the order still gets built, with an empty user id and
    // player id 0.
    const std::string channelUser = player && player->channelUser ? player->channelUser->qId : "";
    AccountRequest request{"createPayOrder", Json::Value(Json::objectValue)};
    Json::Value& order = request.body;
    order["channelName"] = "360";
    order["channelUserId"] = channelUser;
    order["playerId"] = player && player->baseInfo ? player->baseInfo->playerId : 0;
    order["playerName"] = channelUser;
    order["productId"] = productId;
    order["productName"] = productName;
    order["orderPrice"] = orderPrice;
    return request;
}

int priceOf(const char* desc) {
    const size_t length = desc ? std::strlen(desc) : 0;
    if (length < kPriceLeadIn) return -1;
    long long price = 0;
    // Starts right after the lead-in and stops at the first byte that is no digit: 24 bytes
    // followed by "68 CNY" give 68.
    for (size_t i = kPriceLeadIn; i < length && i < kPriceLeadIn + 30; ++i) {
        if (desc[i] < '0' || desc[i] > '9') break;
        // Capped at 21474837, one above kMaxPrice, on each step. Further digits keep it at the
        // cap, so a long number cannot overflow and still reads as too high.
        price = std::min(price * 10 + (desc[i] - '0'), static_cast<long long>(kMaxPrice) + 1);
    }
    return static_cast<int>(price);
}

std::string productName(int price) {
    char name[32];
    std::snprintf(name, sizeof name, "%d.00 CNY", price);
    return name;
}

int send(const AccountRequest& request) {
    return HttpManager::getInstance()->messageSend(request.action, request.body);
}

}  // namespace AccountRequests
}  // namespace tova
