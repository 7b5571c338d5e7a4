#include "wsjtx/messages.hpp"

#include "base/messages.hpp"

namespace korvale::wsjtx::messages {
namespace {

constexpr Message kCannotListen{"nie można nasłuchiwać na porcie UDP {}; zajmuje go inny program",
                                "cannot listen on UDP port {}; another program holds it"};
constexpr Message kInvalidMulticast{"nieprawidłowy adres multicast {}", "invalid multicast address {}"};
constexpr Message kNotMulticast{"{} nie jest adresem multicast (224.0.0.0\u2013239.255.255.255)",
                                "{} is not a multicast address (224.0.0.0\u2013239.255.255.255)"};

}  // namespace

std::string cannot_listen(std::uint16_t port) { return format(kCannotListen, port); }
std::string invalid_multicast(std::string_view group) { return format(kInvalidMulticast, group); }
std::string not_multicast(std::string_view address) { return format(kNotMulticast, address); }

}  // namespace korvale::wsjtx::messages
