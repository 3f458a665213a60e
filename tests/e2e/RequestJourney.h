#pragma once

#include <functional>
#include <string>

#include "base/Ref.h"
#include "net/TovaRequests.h"

namespace e2e {

// The requests of the catalogue that no screen sends yet, and the account service's refusals:
// sent through the request builders, the account service client and the socket facade, with the
// dispatcher of the running scene (the main scene after an entry through the screens) turning
// the answers into notifications while the engine's virtual clock steps. Main thread only.
class RequestJourney {
public:
    enum class Answer {
        Notified,  // the awaited notification was posted
        Refused,   // a pop-up came up instead: the server's refusal or a connection error
        TimedOut,  // neither within the wall-clock limit
    };

    // Every wait for an answer ends after `waitSeconds` of wall-clock time.
    explicit RequestJourney(double waitSeconds = 20.0);
    ~RequestJourney();
    RequestJourney(const RequestJourney&) = delete;
    RequestJourney& operator=(const RequestJourney&) = delete;

    // --- account service (each returns the HttpManager result: 1 accepted, -1/-3/-4 refused,
    // 7 or 52 when the service cannot be reached) ------------------------------------------------
    int registerChannel(const std::string& channelToken);
    // "login", "fastlogin" or "reg" with the two texts.
    int login(const std::string& action, const std::string& name, const std::string& password);

    // Sends `request` and steps the engine until `notification` is posted.
    Answer exchange(const tova::Request& request, const std::string& notification);
    // Steps the engine until `notification` is posted (or a pop-up shows, or time is up).
    Answer await(const std::string& notification);

    // The object of the last awaited notification (retained until the next wait), or null.
    engine::Ref* notifiedObject() const { return notified_; }
    // The text and code of the pop-up that ended the last wait.
    const std::string& refusal() const { return refusal_; }
    long refusalCode() const { return refusalCode_; }
    // Takes the message pop-up away, as the player's tap would (each exchange starts so).
    static void dismissPopUp();

private:
    struct Observer;

    double waitSeconds_;
    Observer* observer_ = nullptr;
    engine::Ref* notified_ = nullptr;
    std::string refusal_;
    long refusalCode_ = 0;
};

}  // namespace e2e
