#pragma once
// The log's contacts for pairing a service's downloads, from the session's
// contact cache.
#include "confirmation_match/match.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// Brings the cache up to date through `store` when asked, as a receive asks
// once its downloads are read. Both must outlive the result.
confirmation_match::LogContacts cached_log_contacts(session::Session& session, store::Store& store);

}  // namespace korvale::handlers
