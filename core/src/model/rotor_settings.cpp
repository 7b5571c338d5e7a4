/*
 * Decides whether a rotator's settings may be kept, stopping at the first broken rule, with the
 * host test shared between callers and the validation itself.
 */
#include "model/rotor_settings.hpp"

#include "base/text.hpp"
#include "model/messages.hpp"

namespace korvale::model::rotor {

bool rotor_host_is_local(const Preferences& p) {
    if (p.connection == RotorConnection::external) return false;
    const std::string host = text::ascii_lower(text::trim(p.host));
    return host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]";
}

std::expected<void, Error> validate_rotor_preferences(const Preferences& p) {
    const auto broken = [](std::string message) { return std::unexpected(Error(std::move(message))); };
    if (text::trim(p.host).empty() || p.host.size() > 253 || !text::free_of_controls(p.host) || p.port == 0)
        return broken(rotor_address_message());
    // An absent connection skips this rule, although rotor_host_is_local counts it as local.
    if (p.connection == RotorConnection::local && !rotor_host_is_local(p)) return broken(rotor_local_address_message());
    if (p.min_az || p.max_az) {
        // Both limits or neither. -180 to 540 spans exactly 720 and passes; -360 to 720 has each
        // end in range but spans 1080 and is refused.
        const bool ok = p.min_az && p.max_az && *p.min_az >= -360 && *p.min_az < *p.max_az && *p.max_az <= 720 &&
                        *p.max_az - *p.min_az <= 720;
        if (!ok) return broken(rotor_limits_message());
    }
    // The type is unsigned, so only the upper end needs a test.
    if (p.park_azimuth && *p.park_azimuth > 360) return broken(parking_range_message());
    if (p.park_on_exit && !p.park_azimuth) return broken(parking_required_message());
    return {};
}

}  // namespace korvale::model::rotor
