#include "network/relay_url.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "network/messages.hpp"

namespace korvale::network {

http::Url parse_relay_url(std::string_view input) {
    const std::string_view text = text::trim(input);
    if (text.size() > kRelayUrlLimit) throw Error(messages::relay_address_too_long(kRelayUrlLimit));
    if (!text.starts_with("https://") && !text.starts_with("http://")) throw Error(messages::relay_address_scheme());
    auto url = http::parse_url(text);
    if (!url) throw Error(messages::invalid_relay_address());
    if (url->host.empty()) throw Error(messages::relay_address_without_host());
    return *url;
}

std::string safe_file_name(std::string_view name) {
    const std::string valid = text::from_utf8_lossy(name);
    std::string replaced;
    for (std::size_t pos = 0; pos < valid.size();) {
        const char32_t c = text::next_code_point(valid, pos);
        const bool bad = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == U'"' || c == U'*' || c == U'/' || c == U':' ||
                         c == U'<' || c == U'>' || c == U'?' || c == U'\\' || c == U'|';
        if (bad)
            replaced.push_back('-');
        else
            text::append_utf8(replaced, c);
    }
    std::string_view t = text::trim(replaced);
    while (!t.empty() && t.front() == '.') t.remove_prefix(1);
    while (!t.empty() && t.back() == '.') t.remove_suffix(1);
    t = text::trim(t);
    if (t.empty()) return "korvale";
    std::size_t pos = 0;
    for (int n = 0; n < 80 && pos < t.size(); ++n) text::next_code_point(t, pos);
    return std::string(t.substr(0, pos));
}

}  // namespace korvale::network
