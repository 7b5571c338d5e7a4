#pragma once
// The arms: one per request kind, `R arm(Session&, requests::K&&)`, declared
// in dispatch/arms_<area>.hpp and defined in dispatch/arms_<area>.cpp. An arm
// takes the request's record and answers the kind's reply record (or
// nothing: then the snapshot taken after it), which the entry turns into the
// JSON value sent. The entry's table is a fold over the table of kinds
// (dispatch/kind_arms.hpp); a kind without its arm fails to compile there,
// naming the kind.
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/error.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/snapshot.hpp"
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

// The answer of the kinds whose arm answers nothing (void): the snapshot of
// the logbook after the arm's change, taken once the arm's store is closed.
Snapshot snapshot_reply(Session& session);

// What kind K answers, given the return type R of its arm.
template <class R>
using ReplyFor = std::conditional_t<std::is_void_v<R>, Snapshot, R>;

// Runs an arm on the kind's record and turns its reply into the JSON value
// sent; `answer` calls the arm.
template <class K, class Answer>
json::Value run_arm(Session& session, Request&& request) {
    using R = std::invoke_result_t<Answer, Session&, K&&>;
    static_assert(ArmReply<R>, "an arm answers a record, not a json::Value");
    if constexpr (std::is_void_v<R>) {
        Answer{}(session, requests::get<K>(std::move(request)));
        return reply_value(snapshot_reply(session));
    } else {
        return reply_value(Answer{}(session, requests::get<K>(std::move(request))));
    }
}

}  // namespace korvale::dispatch
