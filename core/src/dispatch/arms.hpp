#pragma once
// The dispatch table: one arm per request kind, in kind order. An arm takes
// the request's record and answers its JSON value; each area of handlers
// fills its kinds from a file of its own (arms_<area>.cpp) through an
// add_<area>_arms function listed in dispatch.cpp. Every kind has an arm
// (kinds_without_arm is empty).
#include <array>
#include <string_view>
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

    template <class K, json::Value (*Arm)(Session&, K&&)>
    void set() {
        arms_[requests::kind_number<K>] = [](Session& s, Request&& r) -> json::Value {
            return Arm(s, requests::get<K>(std::move(r)));
        };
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

// The areas, each in its own arms_<area>.cpp.
void add_contacts_arms(ArmTable& table);
void add_files_arms(ArmTable& table);
void add_station_arms(ArmTable& table);
void add_services_arms(ArmTable& table);
void add_eqsl_arms(ArmTable& table);
void add_sync_arms(ArmTable& table);
void add_logbooks_arms(ArmTable& table);
void add_programs_arms(ArmTable& table);
void add_lotw_arms(ArmTable& table);
// Confirmations from LoTW (in arms_lotw_receive.cpp).
void add_lotw_receive_arms(ArmTable& table);
void add_claims_arms(ArmTable& table);
void add_qsl_file_arms(ArmTable& table);

}  // namespace korvale::dispatch
