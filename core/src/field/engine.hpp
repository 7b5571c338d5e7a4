#pragma once
// The field-mode writes: starting, resuming, pausing and finishing outings,
// saving the draft under its revision, logging it as a contact, and reading,
// trashing and correcting one field contact. Each takes the caller's store
// handle. The outing writes run in one BEGIN IMMEDIATE transaction each and
// leave nothing behind when they fail; logging, trashing and correcting go
// through the store's contact writer, which takes the write lock itself.
#include <cstdint>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "model/field.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::field {

inline constexpr std::size_t kDraftBytes = 32768;
inline constexpr std::int64_t kOpenActivationLimit = 128;

// Sets the current outing aside and starts a new one under the preset, with
// a blank draft.
void start_activation(store::Store& store, const Uuid& profile, const Clock& clock = system_clock());
// Makes the activation current again, with the serial its preset reached
// meanwhile and its station context.
void resume_activation(store::Store& store, const Uuid& activation);
void pause_activation(store::Store& store);
void finish_activation(store::Store& store);

// Stores the draft with its revision raised by one and returns it; the same
// save repeated returns what the first one stored.
model::Draft save_field_draft(store::Store& store, const model::Draft& draft);

// Logs the stored draft (id, revision) as the contact with the draft's id,
// and replaces it by a blank one; a repeat of a logged draft at the logged
// revision writes nothing.
void log_field_draft(store::Store& store, const Uuid& id, std::uint64_t revision, const Clock& clock = system_clock());

// The live contact's view ("contact is deleted or in conflict").
model::QsoView field_contact(store::Store& store, const Uuid& id);
void trash_field_contact(store::Store& store, const Uuid& id, std::vector<std::string> expected_heads);
void correct_field_contact(store::Store& store, const Uuid& id, std::vector<std::string> expected_heads,
                           const model::Correction& correction);

}  // namespace korvale::field
