#pragma once
// The dispatch table: one arm per request kind, in kind order. An arm takes
// the request's record and answers the kind's reply record, which the table
// turns into the JSON value sent. Each area declares its arms, one overload
// of dispatch::arm per kind, in dispatch/arms_<area>.hpp and fills its kinds
// from dispatch/arms_<area>.cpp (add_arms<Area::x>); a kind its area's arms
// leave out, or set twice, fails to compile there.
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "dispatch/dispatch.hpp"
#include "handlers/logbooks/snapshot.hpp"
#include "json/json.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"

namespace korvale::dispatch {

using requests::Request;
using session::Session;

// What an arm answers: a record the JSON kit writes from its field table
// (or a plain value of the kit), never a value put together member by
// member, so that the page's declaration of every reply is written from the
// arm's return type.
template <class R>
concept ArmReply = !std::is_same_v<std::remove_cvref_t<R>, json::Value>;

// What turns an arm's reply into the JSON value sent.
template <class R>
json::Value reply_value(R&& reply) {
    using T = std::remove_cvref_t<R>;
    if constexpr (json::is_written_v<T>)
        return json::Value::written(std::move(reply).take());
    else
        return json::to_value(std::forward<R>(reply));
}

// The overload of arm that answers kind K, as a constant for ArmTable::set:
// table.set<requests::Save, arm_of<requests::Save>(arm)>().
template <class K, ArmReply R>
constexpr auto arm_of(R (*arm)(Session&, K&&)) noexcept {
    return arm;
}

class ArmTable {
public:
    using Thunk = json::Value (*)(Session&, Request&&);

    // Kind K is answered by F; a kind set twice fails to compile.
    template <class K, auto F>
    requires ArmReply<std::invoke_result_t<decltype(F), Session&, K&&>>
    constexpr void set() {
        constexpr std::size_t kind = requests::kind_number<K>;
        if (set_[kind]) throw "a kind has one arm";
        set_[kind] = true;
        arms_[kind] = [](Session& s, Request&& r) -> json::Value {
            return reply_value(F(s, requests::get<K>(std::move(r))));
        };
    }

    // Whether the table answers each kind of area A, and no other.
    constexpr bool fills(requests::Area area) const noexcept {
        const auto areas = []<class... K>(requests::KindList<K...>) {
            return std::array<requests::Area, sizeof...(K)>{K::facts.area...};
        }(requests::Kinds{});
        for (std::size_t k = 0; k < arms_.size(); ++k)
            if (set_[k] != (areas[k] == area)) return false;
        return true;
    }

    // Takes the arms of another table.
    void add(const ArmTable& other) noexcept {
        for (std::size_t k = 0; k < arms_.size(); ++k)
            if (other.set_[k]) arms_[k] = other.arms_[k], set_[k] = true;
    }

    Thunk at(std::size_t kind) const noexcept { return arms_[kind]; }

private:
    std::array<Thunk, requests::kKindCount> arms_{};
    // Which kinds are set, apart from their arms: GCC refuses to compare the
    // address of some instantiated thunks with null while evaluating a
    // constant.
    std::array<bool, requests::kKindCount> set_{};
};

// The answer of the kinds that have no reply of their own: the snapshot of
// the logbook after the handler's change, taken once the handler's store is
// closed.
handlers::Snapshot snapshot_reply(Session& session);

template <class F>
handlers::Snapshot then_snapshot(Session& session, F&& handler) {
    std::forward<F>(handler)();
    return snapshot_reply(session);
}

// The arms of each area of the desktop request, in dispatch/arms_<area>.cpp:
//
//   constexpr ArmTable contacts_arms() {
//       ArmTable table;
//       table.set<requests::Save, arm_of<requests::Save>(arm)>();
//       ...
//       return table;
//   }
//   static_assert(contacts_arms().fills(requests::Area::contacts), "one arm line per kind of the area");
//   template <>
//   void add_arms<requests::Area::contacts>(ArmTable& table) { table.add(contacts_arms()); }
template <requests::Area A>
void add_arms(ArmTable& table);

}  // namespace korvale::dispatch
