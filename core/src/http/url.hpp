#pragma once
// URLs of the special schemes (http, https, ws, wss, ftp) read and written
// the way the URL Standard does it: scheme and host lower-cased, domains
// through IDNA to ASCII, IPv4 numbers in any of their forms and IPv6 in
// their shortest text, default ports left out, "." and ".." path segments
// resolved, an empty path written "/", and the characters each part may
// not hold percent-encoded. Other schemes are refused. The table in
// tests/http/url_test.cpp pins the serialisations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvale::http {

struct Url {
    std::string scheme;
    std::string userinfo;               // "user" or "user:password", already encoded; empty when none
    std::string host;                   // a domain, dotted IPv4, or [IPv6]
    std::optional<std::uint16_t> port;  // none for the scheme's default
    std::string rest;                   // path (at least "/"), then "?query" and "#fragment"
    std::string text() const;
    auto operator<=>(const Url&) const = default;
};

// None when the text is no such URL; error then names the reason.
std::optional<Url> parse_url(std::string_view text, std::string* error = nullptr);

}  // namespace korvale::http
