#pragma once

#include <json/json.h>

#include <cstddef>
#include <string>

namespace tova {

// One request to the account service: the action it goes to and its body, which the HTTP
// manager writes compactly.
struct AccountRequest {
    std::string action;
    Json::Value body;
};

// Builders for every request the client sends to the account service, beside the game server's
// (TovaRequests). Screens call `AccountRequests::send(AccountRequests::login(name, password))`
// and turn the result into their next step; the values the store holds are read from TovaData,
// the rest are arguments. Main thread.
namespace AccountRequests {

// "login": the account and password the player typed or the one remembered.
AccountRequest login(const std::string& username, const std::string& password);
// "fastlogin": a generated quick-start account, which is its own password.
AccountRequest fastLogin(const std::string& account);
// "reg": a new account.
AccountRequest reg(const std::string& username, const std::string& password);
// "channelreg": the channel's user, by the token its SDK handed over, with the store's channelId.
AccountRequest channelReg(const std::string& channelToken);
// "createPayOrder": a payment order for a product, on the channel "360", for the store's channel
// user and player.
AccountRequest createPayOrder(int productId, const std::string& productName, int orderPrice);

// The description texts of the diamond packages carry this many bytes before the price.
constexpr size_t kPriceLeadIn = 24;
// The highest price whose hundredths the platform's payment can be given.
constexpr int kMaxPrice = 21474836;
// The price a package description holds after its lead-in (leading digits, at most 30 bytes; 0
// without digits; above kMaxPrice for a longer number), or -1 when the description is shorter
// than the lead-in.
int priceOf(const char* desc);
// The product name an order gives a price: "68.00 CNY".
std::string productName(int price);

// Sends the request (synchronously, on the calling main thread) and returns the HTTP manager's
// result (HttpManager::kAccepted and the refusals).
int send(const AccountRequest& request);

}  // namespace AccountRequests
}  // namespace tova
