/*
 * Applies shared options to a curl handle that the caller creates, performs and cleans up;
 * callbacks are added by the caller.
 */
#include "platform/CurlTransfer.h"

namespace engine {

void setUpTransfer(CURL* curl, const std::string& url, unsigned connectionTimeout) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A status of 400 or above makes the transfer fail, which AssetsManager::checkUpdate relies on
    // to recognise a 404.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    if (connectionTimeout > 0)
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectionTimeout));
}

}  // namespace engine
