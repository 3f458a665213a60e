#pragma once

#include <string>

#include "Account.h"
#include "Package.h"

namespace devserver {

// The HTTP side: the account actions under "/tova-account/<action>" (POST) and the resource
// update, "/versionAndroid.txt" and "/ResourcesAndroid.zip" (GET), when a folder was given.
// One request per connection; the reply closes it.
class HttpService {
public:
    static constexpr size_t kMaxHeader = 16 * 1024;
    static constexpr size_t kMaxBody = 64 * 1024;  // the client's reply buffer is as large

    HttpService(const Accounts& accounts, const std::string& dbPath, const UpdatePackage* update)
        : accounts_(accounts), dbPath_(dbPath), update_(update) {}

    // Serves one connection (its own thread).
    void serve(int fd, const std::string& peer) const;

private:
    const Accounts& accounts_;
    std::string dbPath_;
    const UpdatePackage* update_;
};

}  // namespace devserver
