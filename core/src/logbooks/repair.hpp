#pragma once
// A damaged store: the contacts whose stored views no longer match their
// digests, named by what their own signed events carry, and the rebuild of
// the projection from those events, which verifies them on the way.
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "store/store.hpp"

namespace korvale::logbooks {

struct DamagedContact {
    std::string id;
    std::optional<std::string> call;       // of the content at its events' heads
    std::optional<std::string> start_utc;  // the same
    bool operator==(const DamagedContact&) const = default;
};

constexpr auto json_record(json::type_t<DamagedContact>) {
    return json::record<DamagedContact>("DamagedContact",  //
                                        json::field("id", &DamagedContact::id),
                                        json::optional("call", &DamagedContact::call),
                                        json::optional("start_utc", &DamagedContact::start_utc));
}

// Each id as given, with the call and start of the content its own
// events show at their heads, when the id names a contact that has one.
std::vector<DamagedContact> name_damaged_contacts(store::Store& store, const std::vector<std::string>& ids);

// Nodes, confirmation records and views derived again from every stored
// event in one transaction. Events that do not verify leave everything as
// it was, with a text that sends the operator to a backup.
void rebuild_log(store::Store& store);

}  // namespace korvale::logbooks
