#pragma once
// Reading eQSL's inbox page and checking the file link it gives. The page
// is read by plain string search, as eQSL words it; the link is resolved
// against the page address and fetched only from eQSL's own host over
// HTTPS, so a page can never send the password's session elsewhere.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace korvale::eqsl {

// The link text of the card file, or none when eQSL holds no cards. A
// refused login, a page without a usable link and a page of any other kind
// throw their messages.
std::optional<std::string> eqsl_parse_inbox_page(std::string_view page);

// The absolute address of the file: link resolved against page_address,
// scheme https, host the host of base or that host without its first
// label, port absent or 443 (or, when base names a port of its own, that
// port), no user name or password; the fragment removed. A link that does
// not resolve is the connection message; one that leads elsewhere the
// disallowed-address message.
std::string eqsl_resolve_file_link(std::string_view page_address, std::string_view link, std::string_view base);

// "Cannot connect to eQSL. Try again." in the current language.
Error eqsl_connect_error();

}  // namespace korvale::eqsl
