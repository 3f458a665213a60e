#include "net/HttpManager.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "data/Settings.h"
#include "data/TextCopy.h"
#include "data/TovaData.h"
#include "platform/CurlTransfer.h"
#include "platform/Log.h"
#include "platform/ProtectedStorage.h"
#include "platform/UserDefault.h"

namespace tova {

namespace {

// Reads an answer value without letting a wrong type throw: 0 or the empty text instead.
int jsonInt(const Json::Value& object, const char* key) {
    const Json::Value& v = object[key];
    return v.isConvertibleTo(Json::intValue) ? v.asInt() : 0;
}

std::string jsonText(const Json::Value& object, const char* key) {
    const Json::Value& v = object[key];
    return v.isConvertibleTo(Json::stringValue) ? v.asString() : std::string();
}

HttpManager::AnswerObserver& answerObserver() {
    static HttpManager::AnswerObserver* observer = new HttpManager::AnswerObserver();
    return *observer;
}

// "1" followed by JSON: the JSON part.
const char* stripAccepted(const char* reply) {
    return reply[0] == '1' ? reply + 1 : reply;
}

}  // namespace

HttpManager* HttpManager::getInstance() {
    static HttpManager* instance = new HttpManager();
    return instance;
}

HttpManager::HttpManager() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    curl_ = curl_easy_init();
    writer_.omitEndingLineFeed();
}

size_t HttpManager::write_data(char* data, size_t size, size_t count, void* flag) {
    auto* manager = static_cast<HttpManager*>(flag);
    const size_t n = size * count;
    if (manager->wr_index + n > kReplyLimit) {
        manager->overflow_ = true;
        return 0;
    }
    std::memcpy(manager->wr_buf + manager->wr_index, data, n);
    manager->wr_index += n;
    manager->wr_buf[manager->wr_index] = '\0';
    return n;
}

void HttpManager::setAnswerObserver(AnswerObserver observer) {
    answerObserver() = std::move(observer);
}

int HttpManager::messageSend(const std::string& action, const Json::Value& json) {
    const int result = transfer(action, json);
    if (answerObserver()) answerObserver()(action, result);
    return result;
}

int HttpManager::transfer(const std::string& action, const Json::Value& json) {
    CURL* curl = static_cast<CURL*>(curl_);
    // A reply left over from a failed transfer must never be read as this one's.
    wr_index = 0;
    wr_buf[0] = '\0';
    overflow_ = false;
    if (!curl) return kCannotConnect;

    const std::string url = TovaData::getCData()->accountServerUrl + "/tova-account/" + action;
    body_ = writer_.write(json);
    engine::setUpTransfer(curl, url);
    // The transfer runs on the main thread: a service that does not answer must not freeze the
    // game. Either time-out passing reports 7, as an unreachable service does.
    const Settings& settings = Settings::get();
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings.accountConnectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.accountTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &HttpManager::write_data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);

    const CURLcode code = curl_easy_perform(curl);
    // The body carries passwords and tokens: only the action and the outcome are logged.
    engine::log("HttpManager: %s: %s", action.c_str(),
                code == CURLE_OK ? "answered" : curl_easy_strerror(code));
    body_.assign(body_.size(), '\0');
    if (code == CURLE_GOT_NOTHING) return kEmptyReply;
    // A reply cut at the size limit is handled as what arrived; any other failed transfer
    // (refused connection, unknown host, certificate, HTTP error status) means the service
    // could not be reached, and is not taken for an answer.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && overflow_)) return kCannotConnect;
    const int result = receiveMsg(wr_buf, action);
    wr_index = 0;
    return result;
}

engine::AssetsManager* HttpManager::getAssetsManager() {
    // Made once per account-service address: a changed setting (a test's new server) is asked,
    // not the address the first check happened to see.
    const std::string& base = TovaData::getCData()->accountServerUrl;
    if (assetsManager_ && assetsManagerBase_ != base) {
        delete assetsManager_;
        assetsManager_ = nullptr;
    }
    if (!assetsManager_) {
        assetsManagerBase_ = base;
        assetsManager_ = new engine::AssetsManager(base + "/ResourcesAndroid.zip",
                                                   base + "/versionAndroid.txt", "");
        assetsManager_->setDelegate(this);
        assetsManager_->setConnectionTimeout(3);
    }
    return assetsManager_;
}

int HttpManager::checkUpdate() {
    engine::AssetsManager* updater = getAssetsManager();
    lastUpdateError_ = -1;
    const bool newer = updater->checkUpdate();
    const int64_t kilobytes =
        std::min<int64_t>((updater->getPackageSize() + 1023) / 1024, INT32_MAX);
    TovaData::getCData()->updatePackageSize = static_cast<int32_t>(kilobytes);
    if (newer || kilobytes != 0) return newer ? 1 : 0;
    // Up to date is no failure: the player goes on to the login (the check-failed text is for a
    // check that could not be made).
    return lastUpdateError_ == engine::AssetsManager::kNoNewVersion ? 0 : -1;
}

int HttpManager::receiveMsg(const char* reply, const std::string& action) {
    const char* const* names = TovaData::accountActionNames;
    if (action == names[0] || action == names[1]) return dealLogin(stripAccepted(reply));
    if (action == names[2]) return std::strcmp(reply, "0") == 0 ? kRefused : kAccepted;
    if (action == names[3]) return dealChannelReg(stripAccepted(reply));
    if (action == names[4]) return dealGetOrderId(stripAccepted(reply));
    return kAccepted;
}

int HttpManager::refusalOrParse(const char* reply, Json::Value& root, bool& parsed) {
    parsed = false;
    if (std::strcmp(reply, "0") == 0) return kRefused;
    if (std::strcmp(reply, "-3") == 0) return kRefused3;
    if (std::strcmp(reply, "-4") == 0) return kRefused4;
    try {
        parsed = reader_.parse(reply, reply + std::strlen(reply), root, false) && root.isObject();
    } catch (const std::exception&) {
        parsed = false;
    }
    return 0;
}

int HttpManager::dealLogin(const char* reply) {
    Json::Value root;
    bool parsed = false;
    if (const int refusal = refusalOrParse(reply, root, parsed)) return refusal;
    if (!parsed) return kBadReply;
    TovaData* store = TovaData::getCData();
    std::vector<GameServer> servers;
    const Json::Value& list = root["serverList"];
    if (list.isArray()) {
        for (const Json::Value& entry : list) {
            if (!entry.isObject()) continue;
            GameServer server;
            copyText(server.name, jsonText(entry, "name"));
            copyText(server.ip, jsonText(entry, "ip"));
            server.httpPort = jsonInt(entry, "httpPort");
            server.socketPort = jsonInt(entry, "socketPort");
            if (server.socketPort < 1 || server.socketPort > 65535) {
                engine::log("HttpManager: server \"%s\" left out: game port %d", server.name,
                            server.socketPort);
                continue;
            }
            server.state = jsonInt(entry, "state");
            if (jsonInt(entry, "recommend") == 1) store->curServer = server;
            servers.push_back(server);
        }
    }
    store->serverList = std::move(servers);
    store->loginSkey = jsonText(root, "skey");
    store->loginTime = jsonText(root, "loginTime");
    store->loginPrizeTaken = jsonInt(root, "isGetLoginPrize");
    store->loginDays = jsonInt(root, "durationDay");
    return kAccepted;
}

int HttpManager::dealChannelReg(const char* reply) {
    Json::Value root;
    bool parsed = false;
    if (const int refusal = refusalOrParse(reply, root, parsed)) return refusal;
    if (!parsed) return kBadReply;
    TovaData* store = TovaData::getCData();
    auto* user = new ChannelUserInfo();
    user->channelId = store->channelId;
    copyText(user->qId, jsonText(root, "qId"));
    copyText(user->uName, jsonText(root, "uName"));
    copyText(user->uId, jsonText(root, "uId"));
    copyText(user->uSex, jsonText(root, "uSex"));
    copyText(user->uArea, jsonText(root, "uArea"));
    store->playerInfo->setChannelUser(user);
    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->setStringForKey("username", user->qId);
    engine::ProtectedStorage::getInstance()->setString("password", user->qId);
    defaults->flush();
    return kAccepted;
}

int HttpManager::dealGetOrderId(const char* reply) {
    Json::Value root;
    bool parsed = false;
    if (const int refusal = refusalOrParse(reply, root, parsed)) return refusal;
    if (!parsed) return kBadReply;
    TovaData::getCData()->payOrderId = jsonText(root, "wholeOrderId");
    return kAccepted;
}

}  // namespace tova
