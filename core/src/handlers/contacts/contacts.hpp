#pragma once
// Edits of single contacts and of the trash: saving (new, changed or
// restored with the content shown), moving to the trash, erasing, the batch
// restores and erasures of trashed contacts, and a contact's history. Each
// takes the caller's store handle and hands the change to the store's one
// writer or eraser, whose checks and messages pass unchanged.
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/ids.hpp"
#include "contact_cache/contact_cache.hpp"
#include "json/json.hpp"
#include "logbooks/erase.hpp"
#include "model/qso.hpp"
#include "requests/request.hpp"
#include "store/event.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// A new contact (no id: "new QSO cannot restore or reference existing heads"
// with restore or heads given) gets the listener rules, its country fields
// and its locators' letter case, under a fresh id; an existing one must
// exist and is written as sent, except that a listener's contact marked SWL
// takes the listener rules. Returns the contact's id.
Uuid save_qso(store::Store& store, requests::Save request);
// The precondition of a save that opens nothing.
void check_save_request(const requests::Save& request);

void delete_qso(store::Store& store, const Uuid& id, std::vector<std::string> expected_heads);
void purge_qso(store::Store& store, const Uuid& id, std::vector<std::string> expected_heads);

// Every view in the trash and not in conflict, in list order, with the
// heads of all its variants.
std::vector<logbooks::PurgeEntry> trash_entries(std::span<const contact_cache::SharedView> views);

struct ErasedReply {
    std::uint64_t erased = 0;
    bool operator==(const ErasedReply&) const = default;
};
constexpr auto json_record(json::type_t<ErasedReply>) {
    return json::record<ErasedReply>("ErasedReply", json::field("erased", &ErasedReply::erased));
}

struct RestoredReply {
    std::uint64_t restored = 0;
    bool operator==(const RestoredReply&) const = default;
};
constexpr auto json_record(json::type_t<RestoredReply>) {
    return json::record<RestoredReply>("RestoredReply", json::field("restored", &RestoredReply::restored));
}

// Erases the trash in one call of the eraser; nothing is written for an
// empty trash.
ErasedReply empty_trash(store::Store& store, std::span<const contact_cache::SharedView> views);

// Every id must name a contact in the trash ("the selection holds a contact
// that is not in the trash") before anything is written; then each is
// restored with its last content, one transaction each.
RestoredReply restore_contacts(store::Store& store, std::span<const Uuid> ids);

// The contacts with the heads they are loaded with, erased in one call;
// whether each may go is the eraser's decision.
ErasedReply purge_contacts(store::Store& store, std::span<const Uuid> ids);

// The contact's put, delete and restore events, newest first: by timestamp
// text, then device id, then sequence, all descending.
std::vector<store::SignedEvent> load_qso_history(store::Store& store, const Uuid& id);

}  // namespace korvale::handlers
