#pragma once
// The dispatch table: one arm per request kind, in kind order. An arm takes
// the request's record and answers its JSON value; each area fills its kinds
// from a file of its own (arms_<area>.cpp, add_arms<Area::x>), and a kind
// its area's arms leave out, or set twice, fails to compile there.
#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "dispatch/dispatch.hpp"
#include "json/json.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"

namespace korvale::dispatch {

using requests::Request;
using session::Session;

class ArmTable {
public:
    using Thunk = json::Value (*)(Session&, Request&&);

    // Kind K is answered by F; a kind set twice fails to compile.
    template <class K, auto F>
    requires std::is_invocable_r_v<json::Value, decltype(F), Session&, K&&>
    constexpr void set() {
        Thunk& arm = arms_[requests::kind_number<K>];
        if (arm != nullptr) throw "a kind has one arm";
        arm = [](Session& s, Request&& r) -> json::Value { return F(s, requests::get<K>(std::move(r))); };
    }

    // Whether the table answers each kind of area A, and no other.
    constexpr bool fills(requests::Area area) const noexcept {
        const auto areas = []<class... K>(requests::KindList<K...>) {
            return std::array<requests::Area, sizeof...(K)>{K::facts.area...};
        }(requests::Kinds{});
        for (std::size_t k = 0; k < arms_.size(); ++k)
            if ((arms_[k] != nullptr) != (areas[k] == area)) return false;
        return true;
    }

    // Takes the arms of another table.
    void add(const ArmTable& other) noexcept {
        for (std::size_t k = 0; k < arms_.size(); ++k)
            if (other.arms_[k] != nullptr) arms_[k] = other.arms_[k];
    }

    Thunk at(std::size_t kind) const noexcept { return arms_[kind]; }

private:
    std::array<Thunk, requests::kKindCount> arms_{};
};

// The answer of the kinds that have no reply of their own: the snapshot of
// the logbook after the handler's change, taken once the handler's store is
// closed.
json::Value snapshot_reply(Session& session);

template <class F>
json::Value then_snapshot(Session& session, F&& handler) {
    std::forward<F>(handler)();
    return snapshot_reply(session);
}

// The arms of each area of the desktop request, in dispatch/arms_<area>.cpp:
//
//   constexpr ArmTable contacts_arms() {
//       ArmTable table;
//       table.set<requests::Save, &save>();
//       ...
//       return table;
//   }
//   static_assert(contacts_arms().fills(requests::Area::contacts), "one arm line per kind of the area");
//   template <>
//   void add_arms<requests::Area::contacts>(ArmTable& table) { table.add(contacts_arms()); }
template <requests::Area A>
void add_arms(ArmTable& table);

}  // namespace korvale::dispatch
