#pragma once

#include <json/json.h>

#include <cstddef>
#include <functional>
#include <string>

#include "platform/AssetsManager.h"

namespace tova {

// The client of the account service: synchronous HTTP POSTs made on the main thread over one
// reusable libcurl handle. Each answer is stored in the data store and summed up in an int.
// Created on first use and never freed. It is the delegate of its own asset updater, which is
// used only for the version check (the updater logs its errors itself).
class HttpManager : public engine::AssetsManagerDelegate {
public:
    static constexpr size_t kReplyLimit = 65536;

    // Results of messageSend and the handlers.
    static constexpr int kAccepted = 1;
    static constexpr int kRefused = -1;   // "0"
    static constexpr int kRefused3 = -3;  // "-3"
    static constexpr int kRefused4 = -4;  // "-4"
    static constexpr int kCannotConnect = 7;
    static constexpr int kEmptyReply = 52;
    // An answer that is not the JSON object its action documents (garbage, cut at kReplyLimit,
    // nested beyond the reader's depth): the service failed, whatever its status said.
    static constexpr int kBadReply = 53;

    static HttpManager* getInstance();

    // Posts `json`, written compactly, to "<accountServerUrl>/tova-account/<action>" and handles
    // the reply.
    int messageSend(const std::string& action, const Json::Value& json);
    // Told every messageSend's action and result (the headless player's events).
    using AnswerObserver = std::function<void(const std::string& action, int result)>;
    static void setAnswerObserver(AnswerObserver observer);
    int receiveMsg(const char* reply, const std::string& action);
    int dealLogin(const char* reply);
    int dealChannelReg(const char* reply);
    int dealGetOrderId(const char* reply);

    // libcurl's receive callback; `flag` is the manager. Refuses (returns 0, which stops the
    // transfer) whatever would take the reply past kReplyLimit bytes.
    static size_t write_data(char* data, size_t size, size_t count, void* flag);

    // The updater of the version check: "<accountServerUrl>/ResourcesAndroid.zip" and
    // "/versionAndroid.txt", no storage path, a connection time-out of 3 seconds. Created once
    // for each account-service address.
    engine::AssetsManager* getAssetsManager();
    // 1 when a newer package waits, 0 when there is none (or its size is known), -1 when the
    // check failed; stores the package size in kilobytes (rounded up) in updatePackageSize.
    int checkUpdate();
    // The version check's updater reports here.
    void onError(int errorCode) override { lastUpdateError_ = errorCode; }

private:
    HttpManager();
    // The answer handlers' shared start: the refusal code of the reply, or 0; `root` holds the
    // parsed object when the reply is one.
    int refusalOrParse(const char* reply, Json::Value& root, bool& parsed);
    int transfer(const std::string& action, const Json::Value& json);

    void* curl_;  // CURL*
    engine::AssetsManager* assetsManager_ = nullptr;
    std::string assetsManagerBase_;  // the address it was made for
    int lastUpdateError_ = -1;       // of the last version check; -1 when it reported none
    Json::Reader reader_;
    Json::FastWriter writer_;
    std::string body_;  // kept alive for the transfer
    char wr_buf[kReplyLimit + 1] = {};
    size_t wr_index = 0;
    bool overflow_ = false;
};

}  // namespace tova
