#include "network/messages.hpp"

#include "base/messages.hpp"

namespace korvale::network::messages {
namespace {

constexpr Message kTooLong{"adres przekaźnika może mieć najwyżej {} znaków",
                           "a relay address may have at most {} characters"};
constexpr Message kScheme{"adres przekaźnika musi zaczynać się od https:// lub http://",
                          "a relay address must start with https:// or http://"};
constexpr Message kInvalid{"nieprawidłowy adres przekaźnika", "invalid relay address"};
constexpr Message kNoHost{"adres przekaźnika nie ma hosta", "the relay address has no host"};

}  // namespace

std::string relay_address_too_long(std::size_t limit) { return format(kTooLong, limit); }
std::string relay_address_scheme() { return tr(kScheme); }
std::string invalid_relay_address() { return tr(kInvalid); }
std::string relay_address_without_host() { return tr(kNoHost); }

}  // namespace korvale::network::messages
