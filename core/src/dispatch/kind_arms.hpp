#pragma once
// The arm of every kind: the entry's table and the front end's declarations
// of the replies are folds over the table of kinds (requests::Kinds), each
// kind answered by the overload of arm that takes its record, among the
// areas' arms included here. A kind of the table without its arm fails to
// compile here, naming the kind.
#include <array>
#include <type_traits>
#include <utility>

#include "dispatch/arms.hpp"
#include "dispatch/arms_contacts.hpp"
#include "dispatch/arms_files.hpp"
#include "dispatch/arms_logbooks.hpp"
#include "dispatch/arms_programs.hpp"
#include "dispatch/arms_services.hpp"
#include "dispatch/arms_station.hpp"
#include "dispatch/arms_sync.hpp"
#include "requests/request.hpp"

namespace korvale::dispatch {

// Calls the arm of the record's kind.
struct CallArm {
    template <class K>
    auto operator()(Session& session, K&& kind) const -> decltype(arm(session, std::move(kind))) {
        return arm(session, std::move(kind));
    }
};

// Fails to compile, naming the kind K it was instantiated with, when K has
// no arm.
template <class K, bool found = std::is_invocable_v<CallArm, Session&, K&&>>
struct kind_has_an_arm {
    static_assert(found, "every kind has its arm, `R arm(Session&, requests::K&&)`, in dispatch/arms_<area>.hpp");
};

// What kind K answers.
template <class K>
using ReplyOf = ReplyFor<std::invoke_result_t<CallArm, Session&, K&&>>;

using ArmThunk = json::Value (*)(Session&, Request&&);

template <class K>
constexpr ArmThunk arm_thunk() {
    static_assert(sizeof(kind_has_an_arm<K>) > 0);
    // Without an arm the build has failed above, naming the kind; the
    // branch spares the errors of instantiating run_arm without one.
    if constexpr (std::is_invocable_v<CallArm, Session&, K&&>)
        return &run_arm<K, CallArm>;
    else
        return nullptr;
}

// The arm of each kind of the list, by number.
template <class... K>
constexpr std::array<ArmThunk, sizeof...(K)> arms_of(requests::KindList<K...>) {
    return {arm_thunk<K>()...};
}

}  // namespace korvale::dispatch
