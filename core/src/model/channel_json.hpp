#pragma once
// JSON form of the credit channels: their names as strings.
#include <string_view>

#include "json/json.hpp"
#include "model/channel.hpp"

namespace korvale::model {

constexpr auto json_enum(json::type_t<Channel>) {
    return json::enumeration<Channel>({{Channel::card, "card"},
                                       {Channel::lotw, "lotw"},
                                       {Channel::eqsl, "eqsl"},
                                       {Channel::qrz, "qrz"},
                                       {Channel::qsl_file, "qsl_file"}});
}

inline std::string_view channel_name(Channel channel) { return json::name_of(channel); }

}  // namespace korvale::model
