/*
 * Turns a submitted entry into a contact that is saved at most once per submission id. Two records
 * in the meta table steer it: a matching fingerprint answers as saved, and a stored refusal is
 * thrown again with its text. Otherwise the contact is built from the entry and the station
 * settings, completed with split frequency, contest, activity and country fields, and handed to
 * the logbook write with a hook that carries both record keys and the settings before and after.
 * When that write fails, the fingerprint is looked up once more before the error leaves.
 */
#include "handlers/contacts/log_entry.hpp"

#include <exception>
#include <limits>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "cty/callsign_country.hpp"
#include "handlers/contacts/contacts.hpp"
#include "handlers/station_status.hpp"
#include "logbooks/messages.hpp"
#include "logbooks/write.hpp"
#include "model/bands.hpp"
#include "model/listener.hpp"
#include "model/log_filter.hpp"
#include "model/preset.hpp"
#include "model/qso_from_entry.hpp"
#include "programs/applied.hpp"
#include "session/session.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::handlers {

std::string entry_fingerprint(const model::Entry& entry, const std::optional<model::Operating>& expected) {
    return json::digest_of(std::pair<model::Entry, std::optional<model::Operating>>(entry, expected));
}

std::string entry_fingerprint(const requests::LogEntry& request) {
    // A submission without the newer members keeps the fingerprint that
    // older pages stored their retries under.
    if (!request.station && !request.radio_split) return entry_fingerprint(request.entry, request.expected_operating);
    // Changing what goes into this digest, or its order, would make retries of entries already
    // logged under the old form fail as different input.
    return json::digest_of(
        std::tuple<model::Entry, std::optional<model::Operating>, std::optional<requests::EnteredStation>, bool>(
            request.entry, request.expected_operating, request.station, request.radio_split));
}

EntryRetry check_log_entry_retry(store::Connection& connection, std::string_view key, std::string_view fingerprint) {
    const auto stored = store::load_meta<std::string>(connection, key);
    if (!stored) return EntryRetry::not_saved;
    if (*stored != fingerprint) throw Error("save retry has different input");
    return EntryRetry::saved;
}

void apply_split_frequency(Guarded<hamlib_client::rig::Status>& status, model::Qso& qso) {
    hamlib_client::rig::Status rig;
    try {
        // Works on one copy of the status, so that all the checks below see the same reading.
        rig = status.with([](const hamlib_client::rig::Status& view) { return view; });
    } catch (const Error&) {
        return;
    }
    if (!rig.connected || rig.split != true || !rig.frequency_hz || !rig.split_tx_hz || !qso.frequency_hz) return;
    const std::uint64_t rx = *rig.frequency_hz;
    const std::uint64_t tx = *rig.split_tx_hz;
    // The entry must sit exactly on the radio's receive frequency; a frequency typed by hand is
    // left as it is.
    if (tx == rx || *qso.frequency_hz != rx) return;
    const auto rx_band = model::band_for_frequency(rx);
    const auto tx_band = model::band_for_frequency(tx);
    // Split across two bands is left alone, because only the frequency is rewritten here and not
    // the contact's band.
    if (!rx_band || !tx_band || *rx_band != *tx_band) return;
    // The padding keeps the value right: 7005000 Hz gives 7 and 5000, written as 7.005000, where
    // an unpadded remainder would read 7.5000.
    qso.fields["FREQ_RX"] = fmt::format("{}.{:06}", rx / 1'000'000, rx % 1'000'000);
    qso.frequency_hz = tx;
}

SavedReply log_entry(session::Session& session, requests::LogEntry request, const Clock& clock) {
    store::Store store = open_joined_store(session);
    store::Connection& connection = store.connection;
    const std::string id = request.id.to_string();
    const std::string logged_key = logbooks::logged_entry_key(id);
    const std::string fingerprint = entry_fingerprint(request);
    // Comes before the settings check, since the first save may have advanced the serial and a
    // retry expecting the old settings would then be refused.
    if (check_log_entry_retry(connection, logged_key, fingerprint) == EntryRetry::saved) return {request.id};

    const std::string rejected_key = logbooks::rejected_entry_key(id);
    if (auto rejected = store::load_meta<std::string>(connection, rejected_key)) throw Error(std::move(*rejected));

    const model::Operating operating = store::load_operating(connection);
    if (request.expected_operating && !(*request.expected_operating == operating))
        throw Error(logbooks::messages::station_settings_changed());

    std::optional<json::Value> activity_value;
    std::optional<model::Activity> activity;
    if (auto text = store::load_json_text_by_id(connection, store::Table::meta, store::meta_key::active_activity)) {
        activity_value = json::parse_value(*text);
        if (!activity_value->is_null()) activity = json::from_value<model::Activity>(*activity_value);
    }
    const std::string logged_at = format_rfc3339_seconds_z(clock.now());

    // A contact that waited is saved on the station it was entered on; the
    // contest serial is the station's own count, so it comes from the store
    // while the contest is still the one in use.
    model::Operating made_on = request.station ? request.station->operating : operating;
    const bool counts_serial = made_on.contest_id == operating.contest_id;
    // An entry that waited with serial 12 while the store reached 15 is logged as 15; if the
    // contest has changed since, it keeps 12 and the stored serial does not move.
    if (counts_serial) made_on.serial = operating.serial;
    // A submitted station without an activity means none; it does not fall back to the active one.
    const std::optional<model::Activity>& profile = request.station ? request.station->activity : activity;

    if (auto applied = model::apply_swl_with_field(request.entry.fields, store::is_listener_logbook(connection));
        !applied)
        throw applied.error();
    auto built = model::qso_from_entry(made_on, request.entry, logged_at);
    if (!built) throw built.error();
    model::Qso qso = std::move(*built);
    // The radio's present state says something only about a contact made now, so an entry with its
    // own start is skipped unless the submission sets radio_split.
    if (!request.entry.start_utc || request.radio_split) apply_split_frequency(session.slot<StationStatus>().rig, qso);
    model::clear_swl_rst_rcvd(qso);
    // The contest program in use fills the zones its exchange names; the
    // programs are read even without a contest, so a broken list fails here.
    if (const auto logging = programs::find_logbook_program(store, made_on.contest_id);
        logging && !made_on.contest_id.empty())
        programs::apply_program_exchange(*logging, qso);
    if (profile) {
        qso.fields[std::string(model::kActivityIdField)] = profile->id.to_string();
        qso.fields[std::string(model::kActivityNameField)] = profile->name;
    }
    cty::cty_fill_fields(qso);

    // Starts from the stored settings and not from made_on, so logging a waiting entry never
    // switches the station in use. The serial stops at 4294967295 instead of wrapping to 0.
    model::Operating to_store = operating;
    if (counts_serial && !to_store.contest_id.empty() && to_store.serial < std::numeric_limits<std::uint32_t>::max())
        ++to_store.serial;
    const logbooks::LogEntryHook hook{rejected_key,        operating,  std::move(activity_value),
                                      std::move(to_store), logged_key, fingerprint};
    try {
        logbooks::write_qso_change(store, request.id, model::put_change(std::move(qso)), {}, hook);
    } catch (...) {
        // Held here because the check below can throw as well: another input logged under this id
        // replaces the write's failure with its own error.
        const std::exception_ptr failure = std::current_exception();
        // An identical submission may have logged the entry meanwhile.
        if (check_log_entry_retry(connection, logged_key, fingerprint) == EntryRetry::saved) return {request.id};
        std::rethrow_exception(failure);
    }
    return {request.id};
}

}  // namespace korvale::handlers
