#pragma once
// The listener's texts for the operator, in the current message language.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvale::wsjtx::messages {

std::string cannot_listen(std::uint16_t port);
std::string invalid_multicast(std::string_view group);
std::string not_multicast(std::string_view address);
// A contact the program announced as logged and sent no ADIF text of; the
// call may be empty.
std::string no_logged_adif(std::string_view program, std::string_view call);
// A contact whose ADIF text could not be read: it is not in the log. The
// call may be empty.
std::string unreadable_adif(std::string_view program, std::string_view call);
// The group could not be joined on these interfaces (names joined by ", "),
// so what comes in through them is not heard.
std::string not_joined(std::string_view group, std::string_view interfaces);

}  // namespace korvale::wsjtx::messages
