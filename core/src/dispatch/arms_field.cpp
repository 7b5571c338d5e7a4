// The field-mode entry: the 13 kinds of the command field_request, each run
// on a store handle of its own and answered as a JSON value; the kinds that
// change the logbook announce it, whether they succeeded or not.
#include <type_traits>

#include "dispatch/dispatch.hpp"
#include "field/engine.hpp"
#include "field/queries.hpp"
#include "field/records.hpp"
#include "model/view_json.hpp"
#include "programs/applied.hpp"
#include "session/session.hpp"

namespace korvale::dispatch {

namespace {

namespace fr = requests::field;

template <class T>
json::Value one_member(const char* name, const T& value) {
    json::Value reply = json::Value::object();
    reply.set(name, json::to_value(value));
    return reply;
}

template <class K>
constexpr bool kNotifies = std::is_same_v<K, fr::Start> || std::is_same_v<K, fr::Resume> ||
                           std::is_same_v<K, fr::Pause> || std::is_same_v<K, fr::Finish> ||
                           std::is_same_v<K, fr::Log> || std::is_same_v<K, fr::Trash> || std::is_same_v<K, fr::Correct>;

}  // namespace

// korvale::field in full: a batch's using-directives bring requests::field into view as well.
json::Value field_engine(store::Store& store, fr::FieldRequest request, const Clock& clock) {
    // The outing kinds answer with the state view, read after their commit.
    const auto progress = [&](store::Store& s, const model::Operating& operating) {
        return programs::activation_progress_today(s, operating.references, korvale::field::field_today(clock));
    };
    const auto state = [&] { return json::to_value(korvale::field::build_field_state(store, clock, progress)); };
    return std::visit(
        [&]<class K>(K& r) -> json::Value {
            if constexpr (std::is_same_v<K, fr::State>) {
                return state();
            } else if constexpr (std::is_same_v<K, fr::Start>) {
                korvale::field::start_activation(store, r.profile, clock);
                return state();
            } else if constexpr (std::is_same_v<K, fr::Resume>) {
                korvale::field::resume_activation(store, r.activation);
                return state();
            } else if constexpr (std::is_same_v<K, fr::Pause>) {
                korvale::field::pause_activation(store);
                return state();
            } else if constexpr (std::is_same_v<K, fr::Finish>) {
                korvale::field::finish_activation(store);
                return state();
            } else if constexpr (std::is_same_v<K, fr::SaveDraft>) {
                return one_member("draft", korvale::field::save_field_draft(store, r.draft));
            } else if constexpr (std::is_same_v<K, fr::Log>) {
                korvale::field::log_field_draft(store, r.id, r.revision, clock);
                return one_member("saved", r.id);
            } else if constexpr (std::is_same_v<K, fr::Context>) {
                return json::to_value(korvale::field::field_callsign_history(store.connection, r.call, clock));
            } else if constexpr (std::is_same_v<K, fr::Contacts>) {
                return json::to_value(korvale::field::field_contacts(
                    store.connection, {r.profile, r.offset, r.limit, r.query, r.grid, r.squares}));
            } else if constexpr (std::is_same_v<K, fr::Map>) {
                return json::to_value(korvale::field::field_map(store.connection, r.profile));
            } else if constexpr (std::is_same_v<K, fr::Contact>) {
                return json::to_value(korvale::field::field_contact(store, r.id));
            } else if constexpr (std::is_same_v<K, fr::Trash>) {
                korvale::field::trash_field_contact(store, r.id, std::move(r.expected_heads));
                return one_member("trashed", r.id);
            } else {
                static_assert(std::is_same_v<K, fr::Correct>);
                korvale::field::correct_field_contact(store, r.id, std::move(r.expected_heads), r.correction);
                return one_member("saved", r.id);
            }
        },
        request);
}

bool field_kind_notifies(const fr::FieldRequest& request) noexcept {
    return std::visit([]<class K>(const K&) { return kNotifies<K>; }, request);
}

json::Value run_field_request(session::Session& session, fr::FieldRequest request, const Clock& clock) {
    store::Store store = session::open_joined_store(session);
    const bool notifies = field_kind_notifies(request);
    json::Value reply;
    try {
        reply = field_engine(store, std::move(request), clock);
    } catch (...) {
        if (notifies) session.notify_changed();
        throw;
    }
    if (notifies) session.notify_changed();
    return reply;
}

}  // namespace korvale::dispatch
