#pragma once
// Settings every device of a logbook sees alike (the logbook's name, device
// names, preset places, the listener mark, award program states): signed,
// append-only versions in the table settings, of which readers take the
// latest per key. Settings kept on one device live in meta instead.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "crypto/envelope.hpp"
#include "model/operating.hpp"
#include "model/preset.hpp"
#include "store/authorize.hpp"
#include "store/store.hpp"

namespace korvale::store {

using SignedSetting = crypto::Signed<model::SettingRecord>;

inline constexpr std::string_view kLogbookNameKey = "logbook_name";
inline constexpr std::string_view kListenerKey = "listener";
inline constexpr std::string_view kDeviceNamePrefix = "device_name:";
inline constexpr std::string_view kPresetPlacePrefix = "preset_place:";
inline constexpr std::string_view kEverywhere = "everywhere";
// A logbook holds at most this many setting versions, whatever their keys.
inline constexpr std::int64_t kSettingVersionLimit = 4096;

// Signing under the setting tag; verification rebuilds the body's canonical
// text, and first requires the expected signer ("unexpected signing key").
SignedSetting sign_envelope_setting(model::SettingRecord record, std::string_view signing_secret);
void verify_envelope_setting(const SignedSetting& envelope, std::string_view expected_key);
// The row id: SHA-256 of the whole envelope's canonical text.
std::string signed_setting_digest(const SignedSetting& envelope);

// The content rules of a version, first failure thrown; the texts and their
// order are pinned by the table in core/tests/store/settings_test.cpp.
void validate_logbook_setting(const model::SettingRecord& record);

// Writes one new version from this device after the writer checks. No
// transaction of its own.
void write_setting(Store& store, std::string_view key, std::string_view value, const Clock& clock = system_clock());

// The value of the latest version of the key, or none. Signatures are not
// checked here: versions were checked when written or received.
std::optional<std::string> read_setting(Connection& connection, std::string_view key);
// The row id (digest) of the key's latest version, or none.
std::optional<std::string> latest_setting_row(Connection& connection, std::string_view key);
// Every key that starts with the prefix, with its latest value.
std::map<std::string, std::string> latest_settings_by_prefix(Connection& connection, std::string_view prefix);

// A version received from another device or restored: its content, its
// collection, a grant of its device, that device's key as signer, and the
// signature. Revocations are not consulted.
void check_setting_record(Connection& connection, const SignedSetting& envelope, const Uuid& collection);

// The synced name, else a name left in meta by earlier versions, else
// "Osobisty".
std::string logbook_display_name(Connection& connection);
bool is_listener_logbook(Connection& connection);
// A callsign with a dash (station or operator) belongs only in a listener's
// logbook.
void listener_call_rule(Connection& connection, const model::Operating& operating);

// Requests rename_logbook and rename_device (bilingual messages).
void rename_logbook(Store& store, std::string_view name, const Clock& clock = system_clock());
void rename_device(Store& store, std::string_view name, const Clock& clock = system_clock());

// Device id -> synced name.
std::map<Uuid, std::string> device_names(Connection& connection);
crypto::Device with_synced_device_name(Connection& connection, crypto::Device device);
// Preset id -> the granted, unrevoked device it is placed on; "everywhere"
// and places on revoked or unknown devices give no entry.
std::map<Uuid, Uuid> preset_places(Connection& connection);

// The grant checks of a writer of signed records: this device's grant, its
// identity, and the grant checked against the identity's transport key
// (revoked devices are refused here).
void check_writer_grant(Store& store);

}  // namespace korvale::store
