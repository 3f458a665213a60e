#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "Account.h"
#include "Net.h"
#include "Package.h"
#include "Workers.h"

namespace devserver {

// The HTTP side: the account actions under "/tova-account/<action>" (POST) and the resource
// update, "/versionAndroid.txt" and "/ResourcesAndroid.zip" (GET or HEAD), when a folder was
// given. One request per connection; the reply closes it.
class HttpService {
public:
    static constexpr size_t kMaxHeader = 16 * 1024;
    static constexpr size_t kMaxBody = 64 * 1024;  // the client's reply buffer is as large

    struct Deadlines {
        // The whole request (header and body) must have arrived within this time of the
        // connection.
        std::chrono::seconds request{10};
        // A client that takes none of the reply for this long is dropped.
        std::chrono::seconds send{30};
    };

    HttpService(const Accounts& accounts, Workers& workers, const UpdatePackage* update,
                Deadlines deadlines);

    std::shared_ptr<Connection> connection(tcp::socket socket, std::string peer) const;

private:
    friend class HttpConnection;

    const Accounts& accounts_;
    Workers& workers_;
    const UpdatePackage* update_;
    Deadlines deadlines_;
    // What the log says of a connection closed at each deadline.
    std::string requestLate_, sendStalled_;
};

}  // namespace devserver
