/*
 * Turns each field-mode request into a call of the field engine or its queries and shapes the
 * answer. The overload is chosen by the request's type alone. Start, Resume, Pause and Finish
 * first change the activation, then delegate to the State overload, so these five kinds share one
 * way of building their answer. The read-only lookups of callsign history, contact page and map
 * take just the store's connection.
 */
#include "handlers/field/field.hpp"

#include "field/engine.hpp"
#include "field/records.hpp"
#include "programs/applied.hpp"

namespace korvale::handlers {

namespace fr = requests::field;

// korvale::field in full: a batch's using-directives may bring requests::field into view.
korvale::field::FieldState field_arm(store::Store& store, fr::State&&, const Clock& clock) {
    // Passed in as a callback and handed over as JSON, so the programs' progress type stays out of
    // the state builder's call. It captures the clock by reference and works out the field day
    // when it runs.
    const auto progress = [&](store::Store& s, const model::Operating& operating) {
        return json::to_value(
            programs::activation_progress_today(s, operating.references, korvale::field::field_today(clock)));
    };
    return korvale::field::build_field_state(store, clock, progress);
}

korvale::field::FieldState field_arm(store::Store& store, fr::Start&& request, const Clock& clock) {
    korvale::field::start_activation(store, request.profile, clock);
    // The empty State only selects the overload. When the start throws, this read is never reached
    // and the error is the answer.
    return field_arm(store, fr::State{}, clock);
}

korvale::field::FieldState field_arm(store::Store& store, fr::Resume&& request, const Clock& clock) {
    korvale::field::resume_activation(store, request.activation);
    return field_arm(store, fr::State{}, clock);
}

korvale::field::FieldState field_arm(store::Store& store, fr::Pause&&, const Clock& clock) {
    korvale::field::pause_activation(store);
    return field_arm(store, fr::State{}, clock);
}

korvale::field::FieldState field_arm(store::Store& store, fr::Finish&&, const Clock& clock) {
    korvale::field::finish_activation(store);
    return field_arm(store, fr::State{}, clock);
}

FieldDraft field_arm(store::Store& store, fr::SaveDraft&& request, const Clock&) {
    return {korvale::field::save_field_draft(store, request.draft)};
}

// The revision goes along with the id, so the engine is told which state of the draft the caller
// saw. The answer repeats the request's id.
FieldSaved field_arm(store::Store& store, fr::Log&& request, const Clock& clock) {
    korvale::field::log_field_draft(store, request.id, request.revision, clock);
    return {request.id};
}

korvale::field::CallsignContext field_arm(store::Store& store, fr::Context&& request, const Clock& clock) {
    return korvale::field::field_callsign_history(store.connection, request.call, clock);
}

korvale::field::ContactPage field_arm(store::Store& store, fr::Contacts&& request, const Clock&) {
    // The braces fill the query by position: a field added or reordered there must be matched
    // here.
    return korvale::field::field_contacts(store.connection, {request.profile, request.offset, request.limit,
                                                             request.query, request.grid, request.squares});
}

korvale::field::FieldMap field_arm(store::Store& store, fr::Map&& request, const Clock&) {
    return korvale::field::field_map(store.connection, request.profile);
}

model::QsoView field_arm(store::Store& store, fr::Contact&& request, const Clock&) {
    return korvale::field::field_contact(store, request.id);
}

FieldTrashed field_arm(store::Store& store, fr::Trash&& request, const Clock&) {
    // Only the heads are moved out; the id must stay intact for the answer below.
    korvale::field::trash_field_contact(store, request.id, std::move(request.expected_heads));
    return {request.id};
}

FieldSaved field_arm(store::Store& store, fr::Correct&& request, const Clock&) {
    korvale::field::correct_field_contact(store, request.id, std::move(request.expected_heads), request.correction);
    return {request.id};
}

}  // namespace korvale::handlers
