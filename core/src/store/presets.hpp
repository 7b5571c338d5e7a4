#pragma once
// Presets (named operating contexts shared by the collection, each change a
// signed version) and this device's current operating context (meta
// operating), which activating a preset replaces.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "crypto/envelope.hpp"
#include "model/hardware.hpp"
#include "model/operating.hpp"
#include "model/preset.hpp"
#include "store/store.hpp"

namespace korvale::store {

using SignedPreset = crypto::Signed<model::PresetRecord>;

inline constexpr std::int64_t kPresetVersionLimit = 8192;
inline constexpr std::size_t kLivePresetLimit = 128;

SignedPreset sign_envelope_preset(model::PresetRecord record, std::string_view signing_secret);
void verify_envelope_preset(const SignedPreset& envelope, std::string_view expected_key);
std::string signed_preset_digest(const SignedPreset& envelope);

// Name, timestamp, then the operating check; before a version is written or
// accepted.
void check_preset_record(const model::PresetRecord& record);

// A version received from another device or restored: the record check,
// its collection, a grant of its device, that device's key as signer, and
// the signature. Revocations are not consulted.
void check_received_preset(Connection& connection, const SignedPreset& envelope, const Uuid& collection);

// One signed version from this device; inside the caller's transaction.
void write_preset_version(Store& store, const Uuid& id, std::string_view name, const model::Operating& operating,
                          bool deleted, const Clock& clock = system_clock());

// A new preset (no id) or a new version of a live one; the saved context
// becomes the current one when the preset is active. Station hardware given
// with it is checked first and stored in the same transaction. Returns the id.
Uuid save_preset(Store& store, const std::optional<Uuid>& id, std::string_view name, const model::Operating& operating,
                 const std::optional<model::Hardware>& hardware = std::nullopt, const Clock& clock = system_clock());
void update_preset(Store& store, const Uuid& id, std::string_view name, const model::Operating& operating,
                   const Clock& clock = system_clock());
// A tombstone version; clears the active preset when it was this one.
void delete_preset(Store& store, const Uuid& id, const Clock& clock = system_clock());

// Takes the preset into use inside the caller's transaction: parks the
// current serial under the active preset, restores this one's, and keeps the
// radio's band, mode, submode and frequency when the current context has a
// band and a mode.
void activate_preset(Store& store, const Uuid& id);
// The writer checks, a deferred transaction, activate_preset, commit.
void activate_preset_tx(Store& store, const Uuid& id);
// With no active preset and exactly one live preset, activates it (true).
bool refresh_active_preset(Store& store);

// The live presets: per id the latest version, tombstones left out, sorted
// by name (bytes), then id.
std::vector<model::Preset> list_presets(Connection& connection);

// The live work profile (preset) with that id; "there is no such work
// profile" without one.
model::Preset find_work_profile(Store& store, const Uuid& id);

// here: the preset belongs to this device; else it applies everywhere.
void set_preset_place(Store& store, const Uuid& id, bool here, const Clock& clock = system_clock());

// This device's current context: checked, locator case normalised, the
// antenna settled, stored in meta. No transaction and no writer check.
void save_operating(Connection& connection, model::Operating operating);
// The stored context, or the empty one.
model::Operating load_operating(Connection& connection);

}  // namespace korvale::store
