/*
 * Checks a confirmation against the channel table and stops at the first breach, returning its
 * message as an error. The channel is looked up first because its row decides which field names
 * are allowed.
 */
#include "model/confirmation.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "base/text.hpp"

namespace korvale::model {
namespace {

bool is_hex_digest(std::string_view s) {
    return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

std::unexpected<Error> fail(const char* message) { return std::unexpected(Error(message)); }

}  // namespace

std::expected<void, Error> check_confirmation(const Confirmation& c) {
    // The match is exact, so a channel name in another case is unknown.
    const auto channel = std::find_if(kConfirmationChannels.begin(), kConfirmationChannels.end(),
                                      [&](const ConfirmationChannel& row) { return row.channel == c.channel; });
    if (channel == kConfirmationChannels.end()) return fail("unknown confirmation channel");
    for (const auto& [name, value] : c.fields) {
        const auto& allowed = channel->fields;
        // Rows with two fields pad the third slot with an empty name, which an empty key would
        // otherwise match.
        const bool known = !name.empty() && std::find(allowed.begin(), allowed.end(), name) != allowed.end();
        // Only the blank test trims; the 256-byte limit counts surrounding spaces too.
        if (!known || text::trim(value).empty() || value.size() > 256 || !text::free_of_controls(value))
            return fail("invalid confirmation field");
    }
    // An empty list passes, as a confirmation need not supersede another.
    if (c.replaces.size() > 16 || !std::all_of(c.replaces.begin(), c.replaces.end(), is_hex_digest))
        return fail("invalid confirmation replacement");
    if (c.matched && (c.matched->size() > 160 || !text::free_of_controls(*c.matched)))
        return fail("invalid confirmation match");
    return {};
}

}  // namespace korvale::model
