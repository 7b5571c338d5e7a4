#pragma once
// The module's user-facing texts, built in the current message language.
#include <cstddef>
#include <string>

namespace korvale::network::messages {

std::string relay_address_too_long(std::size_t limit);
std::string relay_address_scheme();
std::string invalid_relay_address();
std::string relay_address_without_host();
// The initiator met another key than the one it expected.
std::string different_device_answers();

}  // namespace korvale::network::messages
