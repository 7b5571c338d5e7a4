#pragma once
// JSON form of a change: {"kind": name, "qso": content}, content omitted for
// a delete; read with the members in either order and as [kind, content].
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
                                                json::kind<PutChange>(change_kind_name(ChangeKind::put)),
                                                json::unit_kind<DeleteChange>(change_kind_name(ChangeKind::delete_)),
                                                json::kind<RestoreChange>(change_kind_name(ChangeKind::restore)),
                                                json::kind<PurgeChange>(change_kind_name(ChangeKind::purge)),
                                                json::kind<ConfirmChange>(change_kind_name(ChangeKind::confirm)));
}

// Each kind's content is its one member, and Change is its variant.
constexpr auto json_transparent(json::type_t<PutChange>) { return json::transparent(&PutChange::qso); }
constexpr auto json_transparent(json::type_t<RestoreChange>) { return json::transparent(&RestoreChange::qso); }
constexpr auto json_transparent(json::type_t<PurgeChange>) { return json::transparent(&PurgeChange::erased); }
constexpr auto json_transparent(json::type_t<ConfirmChange>) { return json::transparent(&ConfirmChange::confirmation); }
constexpr auto json_transparent(json::type_t<Change>) { return json::transparent(&Change::value); }

}  // namespace korvale::model
