#pragma once

#include <string>

namespace tova {
namespace test {

// The frame the client's own codec builds for a body (what a peer of the tests writes back).
std::string encodedFrame(int command, const std::string& body);
// Whether the message mailbox holds an entry for `id` (read under the queue mutex).
bool mailboxHas(int id);

}  // namespace test
}  // namespace tova
