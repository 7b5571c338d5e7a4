// The field-mode entry: the kinds of the command field_request, each run on
// a store handle of its own by its arm (handlers/field/field.hpp); the kinds
// that change the logbook announce it, whether they succeeded or not.
#include <array>
#include <utility>
#include <variant>

#include "dispatch/arms.hpp"
#include "dispatch/dispatch.hpp"
#include "handlers/field/field.hpp"
#include "session/session.hpp"

namespace korvale::dispatch {

namespace {

namespace fr = requests::field;
using requests::Changes;

using FieldThunk = json::Value (*)(store::Store&, fr::FieldRequest&&, const Clock&);

template <class K>
json::Value run_field_arm(store::Store& store, fr::FieldRequest&& request, const Clock& clock) {
    using R = decltype(handlers::field_arm(store, std::declval<K&&>(), clock));
    static_assert(ArmReply<R>, "an arm answers a record, not a json::Value");
    return reply_value(handlers::field_arm(store, std::get<K>(std::move(request)), clock));
}

// The arm of each kind of field mode's table, by number.
template <class... K>
constexpr std::array<FieldThunk, sizeof...(K)> field_arms_of(requests::KindList<K...>) {
    return {&run_field_arm<K>...};
}
constexpr auto kFieldArms = field_arms_of(fr::FieldKinds{});
constexpr auto kFieldFacts = requests::facts_of(fr::FieldKinds{});

}  // namespace

json::Value field_engine(store::Store& store, fr::FieldRequest request, const Clock& clock) {
    return kFieldArms[request.index()](store, std::move(request), clock);
}

bool field_kind_notifies(const fr::FieldRequest& request) noexcept {
    return kFieldFacts[request.index()].changes == Changes::logbook;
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
