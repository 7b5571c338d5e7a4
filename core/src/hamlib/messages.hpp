#pragma once
// The module's user-facing texts, built in the current message language.
// Kept apart because base/messages.hpp and base/text.hpp cannot share a
// translation unit.
#include <string>

namespace korvale::hamlib {

std::string choose_model_message();
std::string choose_port_message();
std::string unknown_speed_message();

}  // namespace korvale::hamlib
