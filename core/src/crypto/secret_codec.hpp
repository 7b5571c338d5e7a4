#pragma once
// Secret texts pass through the JSON kit as strings; the wire copy is wiped
// as soon as the buffer has it, and writing hands out a view, so that no
// unwiped copy is left behind.
#include <expected>
#include <string>
#include <string_view>

#include "base/secret.hpp"
#include "json/json.hpp"

namespace korvale::json {

template <>
struct Codec<SecretBytes> {
    using Wire = std::string;
    static std::expected<SecretBytes, std::string> decode(std::string&& wire) {
        auto secret = SecretBytes::from_text(wire);
        secure_zero(wire.data(), wire.size());
        return secret;
    }
    static std::string_view encode(const SecretBytes& secret) { return secret.text(); }
};

}  // namespace korvale::json
