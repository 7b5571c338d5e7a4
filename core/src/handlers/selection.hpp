#pragma once
// Contacts chosen in the log view, by ticked ids or by the list filter: what
// the contacts' changes to a choice and the services' sending both read.
#include <vector>

#include "contact_cache/contact_cache.hpp"
#include "requests/arguments.hpp"
#include "store/store.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session

namespace korvale::handlers {

// The chosen views of the session's cache, in cache order. Ids: an empty
// list is "no contacts selected", each id counts once, unknown ids are
// passed over, and trashed or conflicting contacts are taken too. Filter:
// only contacts neither trashed nor in conflict, possibly none.
std::vector<contact_cache::SharedView> resolve_selection(session::Session& session, store::Store& store,
                                                         const requests::ContactSelection& selection);

}  // namespace korvale::handlers
