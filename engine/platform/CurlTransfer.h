#pragma once

#include <curl/curl.h>

#include <string>

namespace engine {

// The settings every transfer of the engine and the game shares: only http and https, the peer
// and its name verified for https, no signals (the game has threads), HTTP errors as failures,
// no redirects. `connectionTimeout` in seconds, 0 for none.
void setUpTransfer(CURL* curl, const std::string& url, unsigned connectionTimeout = 0);

}  // namespace engine
