#pragma once
// JSON form of a change: {"kind": name, "qso": content}, content omitted for
// a delete; read with the members in either order and as [kind, content].
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "base/json/json.hpp"
#include "base/json/variant.hpp"
#include "model/change.hpp"
#include "model/confirmation_json.hpp"
#include "model/erased_event_json.hpp"
#include "model/qso_json.hpp"

namespace korvale::model {

using ChangeValue = decltype(Change::value);

constexpr auto json_variants(json::type_t<ChangeValue>) {
    return json::adjacently_tagged<ChangeValue>("Change", "kind", "qso",  //
                                                json::kind<PutChange>("put"), json::unit_kind<DeleteChange>("delete"),
                                                json::kind<RestoreChange>("restore"), json::kind<PurgeChange>("purge"),
                                                json::kind<ConfirmChange>("confirm"));
}

// The kit's variant writer names a record form for every kind, also where
// an adjacent kind never uses it; these satisfy it and are never read.
constexpr auto json_record(json::type_t<PutChange>) {
    return json::record<PutChange>("PutChange", json::field("qso", &PutChange::qso));
}
constexpr auto json_record(json::type_t<RestoreChange>) {
    return json::record<RestoreChange>("RestoreChange", json::field("qso", &RestoreChange::qso));
}
constexpr auto json_record(json::type_t<PurgeChange>) {
    return json::record<PurgeChange>("PurgeChange", json::field("qso", &PurgeChange::erased));
}
constexpr auto json_record(json::type_t<ConfirmChange>) {
    return json::record<ConfirmChange>("ConfirmChange", json::field("qso", &ConfirmChange::confirmation));
}

// Each kind's content is its one member, and Change is its variant; the
// kit's readers and writers find these by argument-dependent lookup.
template <class S>
void read_into(S& s, PutChange& c, std::string_view = {}) { json::detail::read_into(s, c.qso); }
template <class S>
void read_into(S& s, RestoreChange& c, std::string_view = {}) { json::detail::read_into(s, c.qso); }
template <class S>
void read_into(S& s, PurgeChange& c, std::string_view = {}) { json::detail::read_into(s, c.erased); }
template <class S>
void read_into(S& s, ConfirmChange& c, std::string_view = {}) { json::detail::read_into(s, c.confirmation); }
template <class S>
void read_into(S& s, Change& c, std::string_view = {}) { json::detail::read_into(s, c.value); }

template <class E>
void write_from(E& e, const PutChange& c) { json::detail::write_from(e, c.qso); }
template <class E>
void write_from(E& e, const RestoreChange& c) { json::detail::write_from(e, c.qso); }
template <class E>
void write_from(E& e, const PurgeChange& c) { json::detail::write_from(e, c.erased); }
template <class E>
void write_from(E& e, const ConfirmChange& c) { json::detail::write_from(e, c.confirmation); }
template <class E>
void write_from(E& e, const Change& c) { json::detail::write_from(e, c.value); }

Change read_change_json(std::string_view text);
Change read_change_bytes(ByteView bytes);
Change read_change_buffered(const json::Value& value);
void write_change_json(const Change& change, std::string& out);
std::optional<std::size_t> change_compact_size(const Change& change, std::size_t budget);
json::Value change_to_value(const Change& change);
std::string change_canonical(const Change& change);

}  // namespace korvale::model
