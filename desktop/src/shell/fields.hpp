#pragma once
// Reading a record member by member through its field table, for objects
// whose members stand on their own: each member is read by the kit's
// parsed-value reader for its field's type (json::from_value), so one bad
// member says which one it is, and the caller decides what a missing or
// refused member means (a command argument fails, a window-state member
// keeps its default).
//
// Members that name no field are ignored. A field that may be absent
// (json::optional, json::defaulted) keeps its value when its member is
// absent; for any other field missing(name) is called. A member the field's
// reader refuses calls refused(name, message) with the reader's message, and
// the field keeps its value. A field's codec (with<C>()) applies; its
// expected text (expect()) and the record's validation step do not, and a
// record read this way has no flattened members. Tables:
// desktop/tests/commands_test.cpp (arguments), window_state_test.cpp.
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "base/error.hpp"
#include "json/json.hpp"

namespace korvale::shell {

namespace detail {

template <class F>
std::optional<std::string> read_member(const json::Value& v, typename F::record_type& out, const F& f) {
    using M = typename F::member_type;
    using C = typename F::codec_type;
    try {
        if constexpr (std::is_void_v<C>) {
            out.*(f.member) = json::from_value<M>(v);
        } else {
            auto decoded = C::decode(json::from_value<typename C::Wire>(v));
            if (!decoded) return std::move(decoded.error());
            out.*(f.member) = static_cast<M>(std::move(*decoded));
        }
    } catch (const Error& e) {
        return e.message();
    }
    return std::nullopt;
}

}  // namespace detail

template <class T, class Missing, class Refused>
void read_members(const json::Value& object, T& out, Missing&& missing, Refused&& refused) {
    const auto one = [&](const auto& f) {
        const json::Value* v = object.is_object() ? object.find(f.name) : nullptr;
        if (!v) {
            if (!f.may_be_absent) missing(f.name);
            return;
        }
        // Outside the reader's try block, so that refused may throw.
        if (auto message = detail::read_member(*v, out, f)) refused(f.name, *message);
    };
    std::apply([&](const auto&... f) { (one(f), ...); }, json_record(json::type<T>).fields);
}

}  // namespace korvale::shell
