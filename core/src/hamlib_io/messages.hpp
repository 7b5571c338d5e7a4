#pragma once
// The module's user-facing texts, built in the current message language.
// Kept apart because base/messages.hpp and base/text.hpp cannot share a
// translation unit.
#include <string>

namespace korvale::hamlib_io {

std::string rotor_address_message();
std::string rotor_local_address_message();
std::string rotor_limits_message();
std::string parking_range_message();
std::string parking_required_message();

}  // namespace korvale::hamlib_io
