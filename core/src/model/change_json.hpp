#pragma once
// JSON form of a change: {"kind": name, "qso": content}, content omitted for
// a delete; read with the members in either order and as [kind, content].
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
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

// Each kind's content is its one member, and Change is its variant.
constexpr auto json_transparent(json::type_t<PutChange>) { return json::transparent(&PutChange::qso); }
constexpr auto json_transparent(json::type_t<RestoreChange>) { return json::transparent(&RestoreChange::qso); }
constexpr auto json_transparent(json::type_t<PurgeChange>) { return json::transparent(&PurgeChange::erased); }
constexpr auto json_transparent(json::type_t<ConfirmChange>) {
    return json::transparent(&ConfirmChange::confirmation);
}
constexpr auto json_transparent(json::type_t<Change>) { return json::transparent(&Change::value); }

Change read_change_json(std::string_view text);
Change read_change_bytes(ByteView bytes);
Change read_change_buffered(const json::Value& value);
void write_change_json(const Change& change, std::string& out);
std::optional<std::size_t> change_compact_size(const Change& change, std::size_t budget);
json::Value change_to_value(const Change& change);
std::string change_canonical(const Change& change);

}  // namespace korvale::model
