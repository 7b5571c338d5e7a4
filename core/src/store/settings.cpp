/*
 * Keeps logbook settings as signed versions instead of one value per key. write_setting checks the
 * device's grant, validates, signs and stores a further envelope under its digest; readers go
 * through latest_versions, which scans the table and picks the highest-ranked version of each key
 * from devices that are not revoked. Names, preset places and the listener mark are all built on
 * those two paths. validate_logbook_setting serves both local writes and check_setting_record, so
 * the same limits hold for either.
 */
#include "store/settings.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "crypto/signature.hpp"
#include "store/messages.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/versions.hpp"

namespace korvale::store {
namespace {

// Plain ranges keep the answer independent of the locale and take negative char values, which
// std::isalnum does not.
bool is_key_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '/' || c == ':' || c == '_';
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// "program:" + 64 lower-case hex digits + ":" + at most 32 characters of
// "/", digits and capital letters.
bool is_program_key(std::string_view key) {
    constexpr std::string_view prefix = "program:";
    if (!key.starts_with(prefix)) return false;
    key.remove_prefix(prefix.size());
    // 65 is the 64 digits plus the colon, and the size test must come first so that key[64]
    // exists. A key that ends at that colon still passes, with an empty last part.
    if (key.size() < 65 || key[64] != ':') return false;
    if (!std::all_of(key.begin(), key.begin() + 64, is_lower_hex)) return false;
    const std::string_view call = key.substr(65);
    return call.size() <= 32 && std::all_of(call.begin(), call.end(), [](char c) {
               return c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
           });
}

// An absent prefix and an unreadable id both give nullopt, so callers cannot tell the two apart.
std::optional<Uuid> uuid_after(std::string_view key, std::string_view prefix) {
    if (!key.starts_with(prefix)) return std::nullopt;
    auto id = parse_uuid(key.substr(prefix.size()));
    if (!id) return std::nullopt;
    return *id;
}

// The digest is kept next to its envelope because ranking needs it for each comparison and
// latest_setting_row returns it.
struct Version {
    SignedSetting envelope;
    std::string digest;
};

// The latest version of every key that `wanted` selects, revoked devices'
// versions left out.
template <class Wanted>
std::map<std::string, Version> latest_versions(Connection& connection, Wanted&& wanted) {
    const RevokedDevices revoked(connection);
    std::map<std::string, Version> latest;
    // Each row is decoded before the filter sees its key, so a row that cannot be read ends the
    // call with an error even when its key was not wanted.
    for (const std::string& text : load_table_texts(connection, Table::settings)) {
        auto envelope = json::from_text<SignedSetting>(text);
        if (!wanted(envelope.body.key) || revoked.contains(envelope.body.device)) continue;
        std::string digest = signed_setting_digest(envelope);
        // Copies go into the map here, so that envelope and digest are still intact for the
        // comparison and the move below when the key is already held.
        auto [it, added] = latest.try_emplace(envelope.body.key, Version{envelope, digest});
        if (added) continue;
        const model::SettingRecord& held = it->second.envelope.body;
        // The digest is passed along with time and device so that two versions of one device with
        // the same time can still be told apart. The held version stays unless the new one ranks
        // above it.
        if (ranks_above({envelope.body.updated_at, envelope.body.device, digest},
                        {held.updated_at, held.device, it->second.digest}))
            it->second = Version{std::move(envelope), std::move(digest)};
    }
    return latest;
}

}  // namespace

// The tag passed here must be the one both verifying functions use, or no signature would verify.
SignedSetting sign_envelope_setting(model::SettingRecord record, std::string_view signing_secret) {
    return crypto::sign_envelope(std::move(record), signing_secret, crypto::tag::setting);
}

// Comparing the signer first gives a wrong key its own message. The signature is then checked
// against expected_key, the caller's key.
void verify_envelope_setting(const SignedSetting& envelope, std::string_view expected_key) {
    if (envelope.signer != expected_key) throw Error(std::string(crypto::kUnexpectedSigningKey));
    crypto::verify_envelope(envelope, expected_key, crypto::tag::setting);
}

// Canonical JSON gives equal envelopes equal text, hence equal digests. The whole envelope is
// hashed, not just its body.
std::string signed_setting_digest(const SignedSetting& envelope) { return sha256_hex(json::to_canonical(envelope)); }

// Throws at the first rule broken and returns nothing otherwise.
void validate_logbook_setting(const model::SettingRecord& r) {
    const std::string_view key = r.key;
    // The permitted characters are all ASCII, so 128 bytes are also 128 characters.
    if (key.empty() || key.size() > 128 || !std::all_of(key.begin(), key.end(), is_key_char))
        throw Error("invalid logbook setting");
    if (key.starts_with(kPresetPlacePrefix)) {
        const bool place_ok =
            uuid_after(key, kPresetPlacePrefix) && (r.value == kEverywhere || parse_uuid(r.value).has_value());
        if (!place_ok) throw Error("invalid profile place");
    }
    const auto named_device = uuid_after(key, kDeviceNamePrefix);
    // named_device is empty for keys of other kinds, so this binds device names only: a record
    // written by device A under the name key of device B is refused.
    if (named_device && *named_device != r.device) throw Error("a device can rename only itself");
    // Only "yes" marks a listener's logbook; any other listener value, an
    // empty one too, is how the mark is taken off again.
    const bool value_ok = (key == kListenerKey || !text::trim(r.value).empty()) &&
                          text::code_point_count(r.value) <= 64 &&
                          (!is_program_key(key) || r.value == "on" || r.value == "off" || r.value == "removed") &&
                          (!named_device || (r.value.size() <= 64 && text::trim(r.value).size() == r.value.size()));
    // The general limit counts code points, while a device name must also fit in 64 bytes. Forty
    // two-byte letters are 40 code points but 80 bytes: fine as a logbook name, refused as a
    // device name. Comparing the size with the trimmed size refuses outer white space in a device
    // name.
    if (!value_ok) throw Error("invalid logbook setting value");
    if (!parse_rfc3339(r.updated_at)) throw Error("invalid setting timestamp");
}

// Returns nothing, so a refusal can only arrive as an exception from one of the calls.
// write_setting makes this its first step, before it reaches for the signing secret.
void check_writer_grant(Store& store) {
    const SignedGrant grant = own_device_grant(store);
    const crypto::PublicIdentity identity = load_identity(store.connection);
    check_device_grant(store, grant, identity.device.transport_key);
}

void write_setting(Store& store, std::string_view key, std::string_view value, const Clock& clock) {
    check_writer_grant(store);
    const DeviceSecrets writer = check_secure_storage(store);
    // Gathers the times of all versions of this key, including those of revoked devices that
    // latest_versions would leave out, so that next_version_time does not decide from the clock
    // alone.
    std::vector<std::string> times;
    for (const std::string& text : load_table_texts(store.connection, Table::settings)) {
        auto envelope = json::from_text<SignedSetting>(text);
        if (envelope.body.key == key) times.push_back(std::move(envelope.body.updated_at));
    }
    const UtcTime at = next_version_time(clock.now(), times);
    const Context context = require_context(store);
    model::SettingRecord record{context.collection, std::string(key), writer.device.id, version_timestamp(at),
                                std::string(value)};
    // Has to come before signing, which moves the record away; a refused value is thus never
    // signed.
    validate_logbook_setting(record);
    SignedSetting envelope = sign_envelope_setting(std::move(record), writer.secrets.signing_secret.text());
    // The count covers every stored version of every key, superseded and revoked ones included,
    // not the number of distinct keys. The last write allowed is the one that finds one row fewer
    // than the limit.
    if (count_table_rows(store.connection, CountedTable::settings) >= kSettingVersionLimit)
        throw Error("too many setting versions in this collection");
    write_section_record(store.connection, Table::settings, signed_setting_digest(envelope), envelope);
}

// The filter admits one exact key, so the map holds at most one entry and begin() is it. A stored
// empty value comes back as an empty string, distinct from nullopt for no version at all.
std::optional<std::string> read_setting(Connection& connection, std::string_view key) {
    auto latest = latest_versions(connection, [&](std::string_view k) { return k == key; });
    if (latest.empty()) return std::nullopt;
    return std::move(latest.begin()->second.envelope.body.value);
}

// The digest returned is the id under which write_setting stores the version's row.
std::optional<std::string> latest_setting_row(Connection& connection, std::string_view key) {
    auto latest = latest_versions(connection, [&](std::string_view k) { return k == key; });
    if (latest.empty()) return std::nullopt;
    return std::move(latest.begin()->second.digest);
}

// The keys keep their prefix; device_names and preset_places cut it off with uuid_after.
std::map<std::string, std::string> latest_settings_by_prefix(Connection& connection, std::string_view prefix) {
    std::map<std::string, std::string> out;
    for (auto& [key, version] : latest_versions(connection, [&](std::string_view k) { return k.starts_with(prefix); }))
        out.emplace(key, std::move(version.envelope.body.value));
    return out;
}

// The collection test stops a correctly signed setting from being carried over from another
// collection. The signature comes last and is checked against the key granted_signing_key returns
// for the writing device, not simply the signer the envelope names.
void check_setting_record(Connection& connection, const SignedSetting& envelope, const Uuid& collection) {
    const model::SettingRecord& body = envelope.body;
    validate_logbook_setting(body);
    if (body.collection != collection) throw Error("setting belongs to another collection");
    const std::string key = granted_signing_key(connection, body.device, envelope.signer,
                                                "setting from a device this collection does not know",
                                                "setting not signed by the device that claims to have written it");
    crypto::verify_envelope(envelope, key, crypto::tag::setting);
}

// The shared setting wins over the name in this device's meta table, and the literal serves when
// neither exists.
std::string logbook_display_name(Connection& connection) {
    if (auto name = read_setting(connection, kLogbookNameKey)) return std::move(*name);
    if (auto local = load_meta<std::string>(connection, meta_key::logbook_name)) return std::move(*local);
    return "Osobisty";
}

// A missing setting compares unequal to "yes", so no mark and any other value both give false.
bool is_listener_logbook(Connection& connection) { return read_setting(connection, kListenerKey) == "yes"; }

// The dash is looked for first, so the settings table is read only for calls that have one.
// "AB-123" needs the listener mark; "AB1CD" passes without a read.
void listener_call_rule(Connection& connection, const model::Operating& operating) {
    const bool dash =
        operating.station_callsign.find('-') != std::string::npos || operating.operator_.find('-') != std::string::npos;
    if (dash && !is_listener_logbook(connection)) throw Error(listener_call_message());
}

// The tests repeat limits of validate_logbook_setting so that the user gets a specific message. An
// unchanged name is still written as a new version.
void rename_logbook(Store& store, std::string_view name, const Clock& clock) {
    const std::string_view trimmed = text::trim(name);
    if (trimmed.empty()) throw Error(enter_log_name_message());
    if (text::code_point_count(trimmed) > 64) throw Error(log_name_too_long_message());
    write_setting(store, kLogbookNameKey, trimmed, clock);
}

void rename_device(Store& store, std::string_view name, const Clock& clock) {
    const std::string_view trimmed = text::trim(name);
    if (trimmed.empty()) throw Error(enter_device_name_message());
    // Counts bytes, unlike rename_logbook, to agree with the device name rule in
    // validate_logbook_setting.
    if (trimmed.size() > 64) throw Error(device_name_too_long_message());
    const Uuid self = load_identity(store.connection).device.id;
    const auto names = device_names(store.connection);
    // An unchanged name returns early and so adds no row toward kSettingVersionLimit.
    if (const auto it = names.find(self); it != names.end() && it->second == trimmed) return;
    write_setting(store, meta_key::family(kDeviceNamePrefix, self.to_string()), trimmed, clock);
}

std::map<Uuid, std::string> device_names(Connection& connection) {
    std::map<Uuid, std::string> out;
    for (auto& [key, value] : latest_settings_by_prefix(connection, kDeviceNamePrefix))
        if (auto id = uuid_after(key, kDeviceNamePrefix)) out.emplace(*id, std::move(value));
    return out;
}

// Works on its own copy; a device without a synced name keeps the one it came with.
crypto::Device with_synced_device_name(Connection& connection, crypto::Device device) {
    const auto names = device_names(connection);
    if (const auto it = names.find(device.id); it != names.end()) device.name = it->second;
    return device;
}

// Leaves out a preset whose value is no device id, or names a device that has no grant or is
// revoked. An absent preset therefore means only that no usable device place is known for it.
std::map<Uuid, Uuid> preset_places(Connection& connection) {
    const std::set<std::string> granted = list_table_ids(connection, Table::grants);
    const RevokedDevices revoked(connection);
    std::map<Uuid, Uuid> out;
    for (const auto& [key, value] : latest_settings_by_prefix(connection, kPresetPlacePrefix)) {
        const auto preset = uuid_after(key, kPresetPlacePrefix);
        const auto device = parse_uuid(value);
        if (!preset || !device) continue;
        // Grant ids are held as text, so the device id is compared in its to_string form.
        if (granted.contains(device->to_string()) && !revoked.contains(*device)) out.emplace(*preset, *device);
    }
    return out;
}

}  // namespace korvale::store
