/*
 * Holds a listener message as its kind and raw parts, and words it only when `error()` is called,
 * so the text is built anew at each reading. The factories fill the parts and the switch in
 * `error()` reads them back, so a new kind needs both sides to agree on which slot holds what.
 */
#include "wsjtx/listener_text.hpp"

#include <utility>

#include "wsjtx/messages.hpp"

namespace korvale::wsjtx {

ListenerText ListenerText::made(std::string text) { return {Kind::made, std::move(text)}; }
// The braces fill slots by position: kind, first, second, port, code, third. Port 2237 with code
// 98 leaves both strings empty; dropping a `{}` would shift the numbers into a string's place.
ListenerText ListenerText::cannot_listen(std::uint16_t port, int os_code) {
    return {Kind::cannot_listen, {}, {}, port, os_code};
}
ListenerText ListenerText::invalid_multicast(std::string group) { return {Kind::invalid_multicast, std::move(group)}; }
ListenerText ListenerText::not_multicast(std::string address) { return {Kind::not_multicast, std::move(address)}; }
ListenerText ListenerText::system(int os_code) { return {Kind::system, {}, {}, 0, os_code}; }
ListenerText ListenerText::no_logged_adif(std::string program, std::string call) {
    return {Kind::no_logged_adif, std::move(program), std::move(call)};
}
// The two zeros only hold the number slots so that the reason lands in the third string.
ListenerText ListenerText::unreadable_adif(std::string program, std::string call, std::string reason) {
    return {Kind::unreadable_adif, std::move(program), std::move(call), 0, 0, std::move(reason)};
}
ListenerText ListenerText::not_joined(std::string group, std::string interfaces, int os_code) {
    return {Kind::not_joined, std::move(group), std::move(interfaces), 0, os_code};
}

Error ListenerText::error() const {
    switch (kind_) {
        case Kind::made: break;
        case Kind::cannot_listen: return Error(messages::cannot_listen(port_), os_error(os_code_));
        case Kind::invalid_multicast: return Error(messages::invalid_multicast(first_));
        case Kind::not_multicast: return Error(messages::not_multicast(first_));
        case Kind::system: return os_error(os_code_);
        case Kind::no_logged_adif: return Error(messages::no_logged_adif(first_, second_));
        case Kind::unreadable_adif: return Error(messages::unreadable_adif(first_, second_), Error(third_));
        case Kind::not_joined: return Error(messages::not_joined(first_, second_), os_error(os_code_));
    }
    // Reached by `made`, whose text was already worded by its maker and is returned unchanged.
    return Error(first_);
}

}  // namespace korvale::wsjtx
