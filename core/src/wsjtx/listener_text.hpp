#pragma once
// A text the listener shows in its status: kept as what happened and put
// into words each time it is read, so that a message standing in the
// status follows the operator's change of language. A text that another
// module made (the contact check, the store) is shown as it was made.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "json/json.hpp"

namespace korvale::wsjtx {

class ListenerText {
public:
    ListenerText() = default;
    static ListenerText made(std::string text);
    // The port is held by another program; the system's reason beside it.
    static ListenerText cannot_listen(std::uint16_t port, int os_code);
    static ListenerText invalid_multicast(std::string group);
    static ListenerText not_multicast(std::string address);
    // A system call failed.
    static ListenerText system(int os_code);
    // A contact the program announced as logged and sent no ADIF text of;
    // the call may be empty.
    static ListenerText no_logged_adif(std::string program, std::string call);
    // A contact whose ADIF text could not be read (the reason is the
    // reader's, kept in English as the reader gives it); the call may be
    // empty.
    static ListenerText unreadable_adif(std::string program, std::string call, std::string reason);
    // The group could not be joined on these interfaces, for the system's
    // reason.
    static ListenerText not_joined(std::string group, std::string interfaces, int os_code);

    // The error it stands for, in the current message language.
    Error error() const;
    // Its whole text (the error's full text), in the current message language.
    std::string text() const { return error().full_text(); }

    bool operator==(const ListenerText&) const = default;
    bool operator==(std::string_view shown) const { return text() == shown; }

private:
    enum class Kind : std::uint8_t {
        made,
        cannot_listen,
        invalid_multicast,
        not_multicast,
        system,
        no_logged_adif,
        unreadable_adif,
        not_joined
    };
    ListenerText(Kind kind, std::string first, std::string second = {}, std::uint16_t port = 0, int os_code = 0,
                 std::string third = {})
        : kind_(kind),
          first_(std::move(first)),
          second_(std::move(second)),
          third_(std::move(third)),
          port_(port),
          os_code_(os_code) {}

    Kind kind_ = Kind::made;
    std::string first_;
    std::string second_;
    std::string third_;
    std::uint16_t port_ = 0;
    int os_code_ = 0;
};

}  // namespace korvale::wsjtx

namespace korvale::json {
// Written as its text in the language of the moment; read back as a text
// made.
template <>
struct Codec<wsjtx::ListenerText> {
    using Wire = std::string;
    static std::expected<wsjtx::ListenerText, std::string> decode(std::string&& text) {
        return wsjtx::ListenerText::made(std::move(text));
    }
    static std::string encode(const wsjtx::ListenerText& text) { return text.text(); }
};
}  // namespace korvale::json
