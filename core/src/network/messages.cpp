/*
 * Holds each relay text as a Polish and English pair and builds the wanted one when called. A
 * function hands its pair to tr, or to format when a number has to fill the {} placeholder, so
 * both languages of such a text need that placeholder.
 */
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
constexpr Message kDifferentDevice{
    "pod tym adresem odpowiada inne urządzenie — zwykle ten sam komputer z korvaleem zainstalowanym od nowa",
    "a different device answers at this address — usually the same computer with korvale installed again"};

}  // namespace

// With a limit of 200 the English text reads "a relay address may have at most 200 characters".
std::string relay_address_too_long(std::size_t limit) { return format(kTooLong, limit); }
std::string relay_address_scheme() { return tr(kScheme); }
std::string invalid_relay_address() { return tr(kInvalid); }
std::string relay_address_without_host() { return tr(kNoHost); }
std::string different_device_answers() { return tr(kDifferentDevice); }

}  // namespace korvale::network::messages
