#pragma once
// The arms of field mode's kinds, one overload of field_arm per kind, each
// on the caller's store handle: what each kind answers is its return type.
// The outing kinds answer the state read after their commit.
#include "base/ids.hpp"
#include "base/time.hpp"
#include "field/queries.hpp"
#include "json/json.hpp"
#include "model/field.hpp"
#include "model/view.hpp"
#include "model/view_json.hpp"
#include "requests/field.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// The answers of the kinds that write a contact or a draft.
struct FieldSaved {
    Uuid saved;
    bool operator==(const FieldSaved&) const = default;
};
constexpr auto json_record(json::type_t<FieldSaved>) {
    return json::record<FieldSaved>("FieldSaved", json::field("saved", &FieldSaved::saved));
}
struct FieldTrashed {
    Uuid trashed;
    bool operator==(const FieldTrashed&) const = default;
};
constexpr auto json_record(json::type_t<FieldTrashed>) {
    return json::record<FieldTrashed>("FieldTrashed", json::field("trashed", &FieldTrashed::trashed));
}
struct FieldDraft {
    model::Draft draft;
    bool operator==(const FieldDraft&) const = default;
};
constexpr auto json_record(json::type_t<FieldDraft>) {
    return json::record<FieldDraft>("FieldDraft", json::field("draft", &FieldDraft::draft));
}

korvale::field::FieldState field_arm(store::Store& store, requests::field::State&&, const Clock& clock);
korvale::field::FieldState field_arm(store::Store& store, requests::field::Start&& request, const Clock& clock);
korvale::field::FieldState field_arm(store::Store& store, requests::field::Resume&& request, const Clock& clock);
korvale::field::FieldState field_arm(store::Store& store, requests::field::Pause&&, const Clock& clock);
korvale::field::FieldState field_arm(store::Store& store, requests::field::Finish&&, const Clock& clock);
FieldDraft field_arm(store::Store& store, requests::field::SaveDraft&& request, const Clock&);
FieldSaved field_arm(store::Store& store, requests::field::Log&& request, const Clock& clock);
korvale::field::CallsignContext field_arm(store::Store& store, requests::field::Context&& request, const Clock& clock);
korvale::field::ContactPage field_arm(store::Store& store, requests::field::Contacts&& request, const Clock&);
korvale::field::FieldMap field_arm(store::Store& store, requests::field::Map&& request, const Clock&);
model::QsoView field_arm(store::Store& store, requests::field::Contact&& request, const Clock&);
FieldTrashed field_arm(store::Store& store, requests::field::Trash&& request, const Clock&);
FieldSaved field_arm(store::Store& store, requests::field::Correct&& request, const Clock&);

}  // namespace korvale::handlers
