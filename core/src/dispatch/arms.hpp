#pragma once
// The dispatch table: one arm per request kind, in kind order. An arm takes
// the request's record and answers the kind's reply record, which the table
// turns into the JSON value sent; each area of handlers
// fills its kinds from a file of its own (arms_<area>.cpp) through an
// add_<area>_arms function listed in dispatch.cpp. Every kind has an arm
// (kinds_without_arm is empty).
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

// A reply still put together member by member; the page reads it as
// unknown. Each is to become a record of its own.
struct UntypedReply {
    json::Value value;
};

class ArmTable {
public:
    // One kind's arm and the call that turns its record into the reply.
    class Entry {
    public:
        json::Value operator()(Session& s, Request&& r) const { return call_(arm_, s, std::move(r)); }
        bool operator==(std::nullptr_t) const noexcept { return call_ == nullptr; }

    private:
        friend class ArmTable;
        using Erased = void (*)();
        json::Value (*call_)(Erased, Session&, Request&&) = nullptr;
        Erased arm_ = nullptr;
    };

    // Every arm is an overload of dispatch::arm on its kind's record,
    // declared in dispatch/arms_<area>.hpp: table.set<requests::Save>(arm).
    template <class K, ArmReply R>
    void set(R (*arm)(Session&, K&&)) {
        Entry& e = arms_[requests::kind_number<K>];
        e.arm_ = reinterpret_cast<Entry::Erased>(arm);
        e.call_ = [](Entry::Erased a, Session& s, Request&& r) -> json::Value {
            R reply = reinterpret_cast<R (*)(Session&, K &&)>(a)(s, requests::get<K>(std::move(r)));
            if constexpr (std::is_same_v<R, UntypedReply>)
                return std::move(reply.value);
            else
                return json::to_value(reply);
        };
    }

    const Entry& at(std::size_t kind) const noexcept { return arms_[kind]; }

private:
    std::array<Entry, requests::kKindCount> arms_{};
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
