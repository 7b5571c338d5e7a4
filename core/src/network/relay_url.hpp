#pragma once
// What a device needs beside route addresses (model/route_address.hpp): the
// operator's relay server, and file names made from display names.
#include <string>
#include <string_view>

#include "http/url.hpp"
#include "model/route_address.hpp"

namespace korvale::network {

inline constexpr std::size_t kRelayUrlLimit = 512;

// The operator's relay server: trimmed, at most 512 bytes, http:// or
// https://, a URL with a host. Messages follow the language flag.
http::Url parse_relay_url(std::string_view text);

// A display name made safe as one part of a file name: the characters
// "*/:<>?\| and controls become "-", white space and dots are trimmed from
// both ends, at most 80 characters; "korvale" when nothing is left.
std::string safe_file_name(std::string_view name);

}  // namespace korvale::network
