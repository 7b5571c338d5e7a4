#pragma once
// The work-profile requests: saving, updating, activating and deleting
// presets, and storing the current operating context. Each opens its own
// store, writes through the preset store, then re-applies what changed to
// the session's radio and rotator workers. The steps are not one
// transaction: a step that fails ends the request with its error, and what
// the earlier steps wrote stays written.
#include "base/ids.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// A new preset, then its place when `here` is given. Neither activates it
// nor touches the workers.
void save_preset(session::Session& session, const requests::SavePreset& request);

// A new preset (no id) or a new version of the live one with that id,
// storing its hardware as the logbook's radio connections; then its place,
// the rig settings, and (with the store closed) the rotator settings. A
// failing rig step skips the rotor step.
void save_equipment_preset(session::Session& session, const requests::SaveEquipmentPreset& request);

// Makes the preset the current operating context, then re-applies it.
void activate_preset(session::Session& session, const requests::ActivatePreset& request);

// Writes the deleting version and drops the active preset when it was this
// one; the operating context and the workers stay as they are.
void delete_preset(session::Session& session, const requests::DeletePreset& request);

// A new version of a live preset (the operating context follows it when it
// is the active one), then its place, then re-applies the context.
void update_preset(session::Session& session, const requests::UpdatePreset& request);

// Checks and stores the operating context, then re-applies it.
void set_operating(session::Session& session, const requests::SetOperating& request);

}  // namespace korvale::handlers
