#pragma once
// The handlers of field mode's kinds, each on the caller's store handle.
// The outing kinds answer the state read after their commit.
#include "base/time.hpp"
#include "field/queries.hpp"
#include "model/field.hpp"
#include "model/view.hpp"
#include "requests/field.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

korvale::field::FieldState field_state(store::Store& store, const Clock& clock);
korvale::field::FieldState field_start(store::Store& store, const requests::field::Start& request, const Clock& clock);
korvale::field::FieldState field_resume(store::Store& store, const requests::field::Resume& request,
                                        const Clock& clock);
korvale::field::FieldState field_pause(store::Store& store, const Clock& clock);
korvale::field::FieldState field_finish(store::Store& store, const Clock& clock);

model::Draft field_save_draft(store::Store& store, const requests::field::SaveDraft& request);
void field_log(store::Store& store, const requests::field::Log& request, const Clock& clock);
korvale::field::CallsignContext field_context(store::Store& store, const requests::field::Context& request,
                                              const Clock& clock);
korvale::field::ContactPage field_contacts(store::Store& store, const requests::field::Contacts& request);
korvale::field::FieldMap field_map(store::Store& store, const requests::field::Map& request);
model::QsoView field_contact(store::Store& store, const requests::field::Contact& request);
void field_trash(store::Store& store, requests::field::Trash&& request);
void field_correct(store::Store& store, requests::field::Correct&& request);

}  // namespace korvale::handlers
