#include "handlers/field/field.hpp"

#include "field/engine.hpp"
#include "field/records.hpp"
#include "programs/applied.hpp"

namespace korvale::handlers {

// korvale::field in full: a batch's using-directives may bring requests::field into view.
korvale::field::FieldState field_state(store::Store& store, const Clock& clock) {
    const auto progress = [&](store::Store& s, const model::Operating& operating) {
        return json::to_value(
            programs::activation_progress_today(s, operating.references, korvale::field::field_today(clock)));
    };
    return korvale::field::build_field_state(store, clock, progress);
}

korvale::field::FieldState field_start(store::Store& store, const requests::field::Start& request, const Clock& clock) {
    korvale::field::start_activation(store, request.profile, clock);
    return field_state(store, clock);
}

korvale::field::FieldState field_resume(store::Store& store, const requests::field::Resume& request,
                                        const Clock& clock) {
    korvale::field::resume_activation(store, request.activation);
    return field_state(store, clock);
}

korvale::field::FieldState field_pause(store::Store& store, const Clock& clock) {
    korvale::field::pause_activation(store);
    return field_state(store, clock);
}

korvale::field::FieldState field_finish(store::Store& store, const Clock& clock) {
    korvale::field::finish_activation(store);
    return field_state(store, clock);
}

model::Draft field_save_draft(store::Store& store, const requests::field::SaveDraft& request) {
    return korvale::field::save_field_draft(store, request.draft);
}

void field_log(store::Store& store, const requests::field::Log& request, const Clock& clock) {
    korvale::field::log_field_draft(store, request.id, request.revision, clock);
}

korvale::field::CallsignContext field_context(store::Store& store, const requests::field::Context& request,
                                              const Clock& clock) {
    return korvale::field::field_callsign_history(store.connection, request.call, clock);
}

korvale::field::ContactPage field_contacts(store::Store& store, const requests::field::Contacts& request) {
    return korvale::field::field_contacts(store.connection, {request.profile, request.offset, request.limit,
                                                             request.query, request.grid, request.squares});
}

korvale::field::FieldMap field_map(store::Store& store, const requests::field::Map& request) {
    return korvale::field::field_map(store.connection, request.profile);
}

model::QsoView field_contact(store::Store& store, const requests::field::Contact& request) {
    return korvale::field::field_contact(store, request.id);
}

void field_trash(store::Store& store, requests::field::Trash&& request) {
    korvale::field::trash_field_contact(store, request.id, std::move(request.expected_heads));
}

void field_correct(store::Store& store, requests::field::Correct&& request) {
    korvale::field::correct_field_contact(store, request.id, std::move(request.expected_heads), request.correction);
}

}  // namespace korvale::handlers
