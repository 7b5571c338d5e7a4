// The field-mode entry: the kinds of the command field_request, each run on
// a store handle of its own and answered as a JSON value; the kinds that
// change the logbook announce it, whether they succeeded or not.
#include <array>
#include <type_traits>
#include <variant>

#include "dispatch/dispatch.hpp"
#include "handlers/field/field.hpp"
#include "model/view_json.hpp"
#include "session/session.hpp"

namespace korvale::dispatch {

namespace {

namespace fr = requests::field;
using requests::Changes;

template <class T>
json::Value one_member(const char* name, const T& value) {
    json::Value reply = json::Value::object();
    reply.set(name, json::to_value(value));
    return reply;
}

template <class K, class... L>
constexpr std::size_t index_in(std::variant<L...>*) {
    std::size_t i = 0;
    (void)((std::is_same_v<K, L> ? true : (++i, false)) || ...);
    return i;
}

// The arms of field mode's kinds, one per kind as the desktop request's are
// (dispatch/arms.hpp).
class FieldArmTable {
public:
    using Thunk = json::Value (*)(store::Store&, fr::FieldRequest&&, const Clock&);

    template <class K, auto F>
    requires std::is_invocable_r_v<json::Value, decltype(F), store::Store&, K&&, const Clock&>
    constexpr void set() {
        Thunk& arm = arms_[index_in<K>(static_cast<fr::FieldRequest*>(nullptr))];
        if (arm != nullptr) throw "a kind has one arm";
        arm = [](store::Store& s, fr::FieldRequest&& r, const Clock& clock) -> json::Value {
            return F(s, std::get<K>(std::move(r)), clock);
        };
    }
    constexpr bool complete() const noexcept {
        for (Thunk arm : arms_)
            if (arm == nullptr) return false;
        return true;
    }
    json::Value run(store::Store& store, fr::FieldRequest&& request, const Clock& clock) const {
        return arms_[request.index()](store, std::move(request), clock);
    }

private:
    std::array<Thunk, std::variant_size_v<fr::FieldRequest>> arms_{};
};

json::Value field_state(store::Store& store, fr::State&&, const Clock& clock) {
    return json::to_value(handlers::field_state(store, clock));
}
json::Value field_start(store::Store& store, fr::Start&& request, const Clock& clock) {
    return json::to_value(handlers::field_start(store, request, clock));
}
json::Value field_resume(store::Store& store, fr::Resume&& request, const Clock& clock) {
    return json::to_value(handlers::field_resume(store, request, clock));
}
json::Value field_pause(store::Store& store, fr::Pause&&, const Clock& clock) {
    return json::to_value(handlers::field_pause(store, clock));
}
json::Value field_finish(store::Store& store, fr::Finish&&, const Clock& clock) {
    return json::to_value(handlers::field_finish(store, clock));
}
json::Value field_save_draft(store::Store& store, fr::SaveDraft&& request, const Clock&) {
    return one_member("draft", handlers::field_save_draft(store, request));
}
json::Value field_log(store::Store& store, fr::Log&& request, const Clock& clock) {
    handlers::field_log(store, request, clock);
    return one_member("saved", request.id);
}
json::Value field_context(store::Store& store, fr::Context&& request, const Clock& clock) {
    return json::to_value(handlers::field_context(store, request, clock));
}
json::Value field_contacts(store::Store& store, fr::Contacts&& request, const Clock&) {
    return json::to_value(handlers::field_contacts(store, request));
}
json::Value field_map(store::Store& store, fr::Map&& request, const Clock&) {
    return json::to_value(handlers::field_map(store, request));
}
json::Value field_contact(store::Store& store, fr::Contact&& request, const Clock&) {
    return json::to_value(handlers::field_contact(store, request));
}
json::Value field_trash(store::Store& store, fr::Trash&& request, const Clock&) {
    const Uuid id = request.id;
    handlers::field_trash(store, std::move(request));
    return one_member("trashed", id);
}
json::Value field_correct(store::Store& store, fr::Correct&& request, const Clock&) {
    const Uuid id = request.id;
    handlers::field_correct(store, std::move(request));
    return one_member("saved", id);
}

constexpr FieldArmTable field_arms() {
    FieldArmTable table;
    table.set<fr::State, &field_state>();
    table.set<fr::Start, &field_start>();
    table.set<fr::Resume, &field_resume>();
    table.set<fr::Pause, &field_pause>();
    table.set<fr::Finish, &field_finish>();
    table.set<fr::SaveDraft, &field_save_draft>();
    table.set<fr::Log, &field_log>();
    table.set<fr::Context, &field_context>();
    table.set<fr::Contacts, &field_contacts>();
    table.set<fr::Map, &field_map>();
    table.set<fr::Contact, &field_contact>();
    table.set<fr::Trash, &field_trash>();
    table.set<fr::Correct, &field_correct>();
    return table;
}
constexpr FieldArmTable kFieldArms = field_arms();
static_assert(kFieldArms.complete(), "every field kind has an arm");

template <class... K>
constexpr std::array<Changes, sizeof...(K)> changes_of(std::variant<K...>*) {
    return {K::facts.changes...};
}
constexpr auto kFieldChanges = changes_of(static_cast<fr::FieldRequest*>(nullptr));

}  // namespace

json::Value field_engine(store::Store& store, fr::FieldRequest request, const Clock& clock) {
    return kFieldArms.run(store, std::move(request), clock);
}

bool field_kind_notifies(const fr::FieldRequest& request) noexcept {
    return kFieldChanges[request.index()] == Changes::logbook;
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
