/*
 * Appends signed preset versions and keeps this device's operating context in step with the active
 * preset. Saving and deleting both end in write_preset_version, which adds a row and leaves older
 * ones alone. Reading goes through list_presets, which works out the winning version of each id
 * afresh on every call, so no separate current state can drift from the versions. Activation
 * copies a preset into the meta value operating, names it in active_activity and parks serials in
 * preset_serials. A new version and the meta values that depend on it share one transaction.
 */
#include "store/presets.hpp"

#include <algorithm>
#include <map>
#include <span>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "crypto/signature.hpp"
#include "model/selections.hpp"
#include "store/authorize.hpp"
#include "store/messages.hpp"
#include "store/meta_keys.hpp"
#include "store/radio_connections.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/versions.hpp"

namespace korvale::store {
namespace {

using PresetSerials = std::map<Uuid, std::uint32_t>;

// At most 64 bytes as given, not blank, no control character.
bool valid_preset_name(std::string_view name) {
    // The length is measured before trimming: 60 letters with 5 spaces around them are refused
    // although the trimmed name would fit.
    return name.size() <= 64 && !text::trim(name).empty() && text::free_of_controls(name);
}

// Returns raw versions, tombstones and those of revoked devices included; list_presets does the
// filtering.
std::vector<SignedPreset> load_presets(Connection& connection) {
    return load_table_json(connection, Table::presets,
                           [](std::string_view t) { return json::from_text<SignedPreset>(t); });
}

// Returns a copy, so the result stays valid after the list is gone; require_live depends on this,
// as it searches a temporary list.
std::optional<model::Preset> find_live(const std::vector<model::Preset>& live, const Uuid& id) {
    const auto it = std::find_if(live.begin(), live.end(), [&](const model::Preset& p) { return p.id == id; });
    if (it == live.end()) return std::nullopt;
    return *it;
}

// A preset whose winning version is a tombstone counts as not found, the same as an id that was
// never used.
model::Preset require_live(Connection& connection, const Uuid& id) {
    auto preset = find_live(list_presets(connection), id);
    if (!preset) throw Error("prepared settings not found");
    return std::move(*preset);
}

std::optional<model::Activity> load_active(Connection& connection) {
    return load_meta<model::Activity>(connection, meta_key::active_activity);
}

}  // namespace

// Signing and verify_envelope_preset must name the same tag, so change them together.
SignedPreset sign_envelope_preset(model::PresetRecord record, std::string_view signing_secret) {
    return crypto::sign_envelope(std::move(record), signing_secret, crypto::tag::preset);
}

void verify_envelope_preset(const SignedPreset& envelope, std::string_view expected_key) {
    crypto::verify_envelope(envelope, expected_key, crypto::tag::preset);
}

// Hashes the same canonical text that write_section_record stores, so the digest serves as row id
// and also as the last key when list_presets ranks versions.
std::string signed_preset_digest(const SignedPreset& envelope) { return sha256_hex(json::to_canonical(envelope)); }

// Applies to tombstones too, which is why delete_preset carries over a full name and context. The
// length test comes first, so an overlong timestamp is refused without being parsed.
void check_preset_record(const model::PresetRecord& record) {
    if (!valid_preset_name(record.name)) throw Error("invalid preset name");
    if (record.updated_at.size() > 32 || !parse_rfc3339(record.updated_at)) throw Error("invalid preset timestamp");
    if (auto valid = model::validate_operating(record.operating); !valid) throw valid.error();
}

void check_received_preset(Connection& connection, const SignedPreset& envelope, const Uuid& collection) {
    check_preset_record(envelope.body);
    if (envelope.body.collection != collection) throw Error("preset belongs to another collection");
    // The key comes from the device's grant in this collection, and the signature is then verified
    // against that key rather than against whatever signer the envelope names.
    const std::string key = granted_signing_key(connection, envelope.body.device, envelope.signer,
                                                "preset from a device this collection does not know",
                                                "preset not signed by the device that claims to have written it");
    verify_envelope_preset(envelope, key);
}

// Does not look whether the id exists or is live; save_preset and delete_preset settle that first.
void write_preset_version(Store& store, const Uuid& id, std::string_view name, const model::Operating& operating,
                          bool deleted, const Clock& clock) {
    const DeviceSecrets writer = check_secure_storage(store);
    const Context context = require_context(store);
    // Later than every stored version of this preset, so that a save within
    // the same millisecond, or after another device dated a version ahead,
    // still becomes the current version.
    std::vector<std::string> times;
    // Versions from revoked devices count here as well, although list_presets passes over them.
    // Moving the timestamp out is fine because the loaded envelopes are dropped after the loop.
    for (SignedPreset& stored : load_presets(store.connection))
        if (stored.body.id == id) times.push_back(std::move(stored.body.updated_at));
    // Filled by position, so the order must follow the fields of PresetRecord. The name is trimmed
    // here, once for every caller.
    model::PresetRecord record{context.collection,
                               id,
                               writer.device.id,
                               version_timestamp(next_version_time(clock.now(), times)),
                               deleted,
                               std::string(text::trim(name)),
                               operating};
    // The same check that check_received_preset runs, made before signing so that a record failing
    // it is neither signed nor stored.
    check_preset_record(record);
    SignedPreset envelope = sign_envelope_preset(std::move(record), writer.secrets.signing_secret.text());
    // Counts rows, not presets: each save and each delete uses one up. With 8191 rows the write
    // goes ahead, with 8192 it is refused here, before the table's own cap in write_section_json
    // is reached.
    if (count_table_rows(store.connection, CountedTable::presets) >= kPresetVersionLimit)
        throw Error("too many preset versions in this collection");
    write_section_record(store.connection, Table::presets, signed_preset_digest(envelope), envelope);
}

// Two passes: the first keeps the best version per id, the second drops the ids whose best version
// is a tombstone.
std::vector<model::Preset> list_presets(Connection& connection) {
    struct Winner {
        SignedPreset envelope;
        std::string digest;
    };
    const RevokedDevices revoked(connection);
    std::map<Uuid, Winner> winners;
    for (SignedPreset& envelope : load_presets(connection)) {
        // Skipped before ranking, so an older version from another device can win again. If A
        // wrote a version and B, now revoked, a later one, A's is shown; if B wrote them all, the
        // preset vanishes.
        if (revoked.contains(envelope.body.device)) continue;
        // Must be taken before the envelope is moved into a Winner.
        std::string digest = signed_preset_digest(envelope);
        const model::PresetRecord& body = envelope.body;
        auto it = winners.find(body.id);
        if (it == winners.end()) {
            // A copy, because body refers into the envelope that the next line moves from.
            const Uuid id = body.id;
            winners.emplace(id, Winner{std::move(envelope), std::move(digest)});
            continue;
        }
        const model::PresetRecord& held = it->second.envelope.body;
        // The digest parts versions that agree in both time and device, so the result does not
        // hang on the order in which rows are loaded.
        if (ranks_above({body.updated_at, body.device, digest}, {held.updated_at, held.device, it->second.digest}))
            it->second = Winner{std::move(envelope), std::move(digest)};
    }
    std::vector<model::Preset> live;
    for (auto& [id, winner] : winners) {
        model::PresetRecord& body = winner.envelope.body;
        // Tombstones may go only now. Dropped in the first loop, a deletion would lose to the
        // older live version and the preset would come back.
        if (!body.deleted) live.push_back(model::Preset{id, std::move(body.name), std::move(body.operating)});
    }
    // Names need not be unique; the id gives presets of the same name a fixed order.
    std::stable_sort(live.begin(), live.end(), [](const model::Preset& a, const model::Preset& b) {
        return a.name != b.name ? a.name < b.name : a.id < b.id;
    });
    return live;
}

model::Preset find_work_profile(Store& store, const Uuid& id) {
    const std::vector<model::Preset> presets = list_presets(store.connection);
    const model::Preset* found = model::find_preset_by_id(std::span<const model::Preset>(presets), id);
    if (!found) throw Error(no_such_work_profile_message());
    // The pointer leads into the local list, so the preset is copied out before that list goes.
    return *found;
}

// Everything that can be judged from the arguments is checked before the transaction opens; the
// existence and count checks run inside it, on the same state the new version is added to.
Uuid save_preset(Store& store, const std::optional<Uuid>& id, std::string_view name, const model::Operating& operating,
                 const std::optional<model::Hardware>& hardware, const Clock& clock) {
    if (!valid_preset_name(name)) throw Error("invalid preset name");
    check_writer_grant(store);
    if (auto valid = model::validate_operating(operating); !valid) throw valid.error();
    // Asked here and not in check_preset_record, so the rule applies to saving and not to writing
    // a tombstone.
    if (operating.station_callsign.empty()) throw Error("preset needs a station callsign");
    listener_call_rule(store.connection, operating);
    // save_radio_connections checks again, but by then the version has been written; checking here
    // refuses bad hardware before any work is done.
    if (hardware) check_radio_connections(*hardware);

    Transaction tx(store.connection, Transaction::Kind::deferred);
    const std::vector<model::Preset> live = list_presets(store.connection);
    Uuid preset_id;
    if (id) {
        if (!find_live(live, *id)) throw Error("prepared settings not found");
        preset_id = *id;
    } else {
        // Applies to new presets alone: with 127 live ones another is accepted, with 128 it is
        // refused while the existing ones can still be saved. Deleted presets do not count.
        if (live.size() >= kLivePresetLimit) throw Error("at most 128 presets");
        preset_id = new_uuid_v4();
    }
    write_preset_version(store, preset_id, name, operating, false, clock);
    if (id) {
        const auto active = load_active(store.connection);
        if (active && active->id == preset_id) {
            // The active preset's context is replaced at once, but the radio's band, mode, submode
            // and frequency stay as they are now. Unlike in activate_preset they are kept even
            // when empty.
            const model::Operating current = load_operating(store.connection);
            model::Operating saved = operating;
            saved.band = current.band;
            saved.mode = current.mode;
            saved.submode = current.submode;
            saved.frequency_hz = current.frequency_hz;
            model::operating_equipment_choices(saved);
            put_meta(store.connection, meta_key::operating, saved);
            // Rewritten so that the active name follows a rename, trimmed as in the stored
            // version.
            put_meta(store.connection, meta_key::active_activity,
                     model::Activity{preset_id, std::string(text::trim(name))});
        }
    }
    if (hardware) save_radio_connections(store.connection, *hardware);
    tx.commit();
    return preset_id;
}

void update_preset(Store& store, const Uuid& id, std::string_view name, const model::Operating& operating,
                   const Clock& clock) {
    // No hardware is passed, so the stored radio connections stay untouched.
    save_preset(store, id, name, operating, std::nullopt, clock);
}

void delete_preset(Store& store, const Uuid& id, const Clock& clock) {
    check_writer_grant(store);
    Transaction tx(store.connection, Transaction::Kind::deferred);
    const model::Preset preset = require_live(store.connection, id);
    // Goes through the normal version path, so the tombstone is dated after the stored versions of
    // this id and outranks them by time.
    write_preset_version(store, id, preset.name, preset.operating, true, clock);
    const auto active = load_active(store.connection);
    // Clears the mark of the active preset; the operating context itself is not written and
    // remains in use.
    if (active && active->id == id) delete_active_activity(store.connection);
    tx.commit();
}

void activate_preset(Store& store, const Uuid& id) {
    Connection& c = store.connection;
    const std::vector<model::Preset> live = list_presets(c);
    const model::Operating current = load_operating(c);
    PresetSerials serials = load_meta<PresetSerials>(c, meta_key::preset_serials).value_or(PresetSerials{});
    // Parks before restoring, so activating the preset already active keeps its running serial.
    // Leaving A at 57 for B with 12 parked stores 57 for A and continues at 12; going back to A
    // restores 57.
    if (const auto active = load_active(c)) serials[active->id] = current.serial;
    const auto preset = find_live(live, id);
    // Thrown before the first put_meta, so an unknown id changes nothing.
    if (!preset) throw Error("prepared settings not found");
    model::Operating next = preset->operating;
    model::operating_equipment_choices(next);
    // Without a parked serial the one saved in the preset applies.
    if (const auto parked = serials.find(id); parked != serials.end()) next.serial = parked->second;
    // the radio's current frequency survives a change of preset
    if (!current.band.empty() && !current.mode.empty()) {
        next.band = current.band;
        next.mode = current.mode;
        next.submode = current.submode;
        next.frequency_hz = current.frequency_hz;
    }
    // Comes after the band and mode are settled, so that the choice is made on the context as it
    // will be stored.
    model::pick_equipment_choice(next);
    put_meta(c, meta_key::operating, next);
    put_meta(c, meta_key::active_activity, model::Activity{id, preset->name});
    put_meta(c, meta_key::preset_serials, serials);
}

void activate_preset_tx(Store& store, const Uuid& id) {
    check_writer_grant(store);
    Transaction tx(store.connection, Transaction::Kind::deferred);
    activate_preset(store, id);
    tx.commit();
}

bool refresh_active_preset(Store& store) {
    if (load_active(store.connection)) return false;
    const std::vector<model::Preset> live = list_presets(store.connection);
    // With no live preset, or with two or more, nothing is activated.
    if (live.size() != 1) return false;
    activate_preset_tx(store, live.front().id);
    return true;
}

// Writes a setting only when the place would change, so repeating a call that marks the preset as
// here adds nothing.
void set_preset_place(Store& store, const Uuid& id, bool here, const Clock& clock) {
    require_live(store.connection, id);
    const Uuid self = load_identity(store.connection).device.id;
    const auto places = preset_places(store.connection);
    const auto place = places.find(id);
    const std::string key = meta_key::family(kPresetPlacePrefix, id.to_string());
    if (here) {
        if (place == places.end() || place->second != self) write_setting(store, key, self.to_string(), clock);
    } else if (place != places.end()) {
        // Reached for a place naming any device, so this also lifts a place that another device
        // set.
        write_setting(store, key, kEverywhere, clock);
    }
}

// Validates the context as given; trimming, locator case and the equipment choice then alter the
// local copy, and the caller must call load_operating to see the stored form.
void save_operating(Connection& connection, model::Operating operating) {
    if (auto valid = model::validate_operating(operating); !valid) throw valid.error();
    listener_call_rule(connection, operating);
    operating.my_gridsquare = model::normalize_grid_case(text::trim(operating.my_gridsquare));
    model::pick_equipment_choice(operating);
    put_meta(connection, meta_key::operating, operating);
}

model::Operating load_operating(Connection& connection) {
    return load_meta<model::Operating>(connection, meta_key::operating).value_or(model::Operating{});
}

}  // namespace korvale::store
