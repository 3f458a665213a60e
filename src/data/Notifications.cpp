/*
 * Builds the notification name of one guide step: 7 gives "MSG_XSYD_7".
 */
#include "data/Notifications.h"

namespace tova::notification {

std::string guideStep(int step) {
    return "MSG_XSYD_" + std::to_string(step);
}

}  // namespace tova::notification
