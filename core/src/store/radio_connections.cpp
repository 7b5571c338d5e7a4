/*
 * Loads, checks and saves the station hardware settings as four separate meta values. Saving
 * always runs the full check first, and save_preset also calls that check on its own before it
 * opens a transaction. Loading does not repeat the check.
 */
#include "store/radio_connections.hpp"

#include <string_view>

#include "base/error.hpp"
#include "base/text.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::store {
namespace {

// Applies to radios and to launches separately: 128 of each pass, a 129th of either is refused.
constexpr std::size_t kRadioConnectionLimit = 128;

// Not blank, at most 253 bytes as stored, no control character.
bool valid_host(std::string_view host) {
    return !text::trim(host).empty() && host.size() <= 253 && text::free_of_controls(host);
}

// Turns a returned error into a thrown one, so the model's checks stop the caller just as the
// local ones do.
void pass(const std::expected<void, Error>& check) {
    if (!check) throw check.error();
}

}  // namespace

// Starts from a default Hardware and overwrites the members whose value is stored.
model::Hardware radio_connections(Connection& connection) {
    model::Hardware h;
    if (auto rig = load_meta<model::rig::Preferences>(connection, meta_key::rig)) h.rig = std::move(*rig);
    if (auto launches = load_meta<std::vector<model::RadioLaunch>>(connection, meta_key::rig_launch))
        h.rig_launch = std::move(*launches);
    if (auto rotor = load_meta<model::rotor::Preferences>(connection, meta_key::rotor)) h.rotor = std::move(*rotor);
    // Two layers of optional: the outer one is empty when no value is stored, the inner one when
    // null is stored. Both end as no rotor launch.
    if (auto launch = load_meta<std::optional<model::Launch>>(connection, meta_key::rotor_launch))
        h.rotor_launch = std::move(*launch);
    return h;
}

// Stops at the first failure, so the order of the checks decides which message is seen.
void check_radio_connections(const model::Hardware& h) {
    pass(model::rotor::validate_rotor_preferences(h.rotor));
    if (!valid_host(h.rig.host) || h.rig.port == 0) throw Error("invalid hardware address");
    if (h.rig.radios.size() > kRadioConnectionLimit || h.rig_launch.size() > kRadioConnectionLimit)
        throw Error("too many radio connections");
    for (const auto& radio : h.rig.radios) {
        const bool ok =
            !text::trim(radio.name).empty() && radio.name.size() <= 128 && valid_host(radio.host) && radio.port != 0;
        if (!ok) throw Error("invalid radio connection");
    }
    for (const auto& launch : h.rig_launch) {
        if (launch.radio.size() > 128 || !text::free_of_controls(launch.radio)) throw Error("invalid radio name");
        pass(model::validate_radio_launch(launch.launch));
    }
    if (h.rotor_launch) pass(model::validate_radio_launch(*h.rotor_launch));
}

void save_radio_connections(Connection& connection, const model::Hardware& h) {
    // Runs before the first write, so refused hardware leaves all four values as they were.
    check_radio_connections(h);
    put_meta(connection, meta_key::rig, h.rig);
    put_meta(connection, meta_key::rig_launch, h.rig_launch);
    put_meta(connection, meta_key::rotor, h.rotor);
    // Written even when there is no launch, so that a previously stored one is replaced.
    put_meta(connection, meta_key::rotor_launch, h.rotor_launch);
}

}  // namespace korvale::store
