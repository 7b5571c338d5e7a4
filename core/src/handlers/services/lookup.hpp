#pragma once
// The callsign lookup requests: a lookup through the logbook's callbook
// accounts with the stored answer of the last three days filling gaps or
// standing in, and the account list's changes, which drop the signed-in
// clients so that the next lookup signs in afresh.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "json/json.hpp"
#include "model/lookup_records.hpp"
#include "requests/services.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

struct LookupReply {
    std::optional<model::Profile> profile;
    bool cached = false;  // the whole profile is the stored answer
    std::map<std::string, std::string> sources;
    std::vector<std::string> cached_fields;  // ADIF names filled from the stored answer
    std::optional<std::string> cache_observed_at;
    bool operator==(const LookupReply&) const = default;
};

constexpr auto json_record(json::type_t<LookupReply>) {
    using R = LookupReply;
    return json::record<R>("LookupReply", json::optional("profile", &R::profile), json::field("cached", &R::cached),
                           json::field("sources", &R::sources), json::field("cached_fields", &R::cached_fields),
                           json::optional("cache_observed_at", &R::cache_observed_at));
}

// A callbook account as replies show it: never its secret.
struct LookupAccountView {
    model::Provider provider = model::Provider::qrz;
    std::string username;
    bool operator==(const LookupAccountView&) const = default;
};

constexpr auto json_record(json::type_t<LookupAccountView>) {
    return json::record<LookupAccountView>("LookupAccountView", json::field("provider", &LookupAccountView::provider),
                                           json::field("username", &LookupAccountView::username));
}

// The logbook's callbook accounts in the order they are asked.
std::vector<LookupAccountView> lookup_account_views(store::Store& store);

// The stored answers forgotten, so that none stands in for a directory.
struct LookupAnswersCleared {
    std::uint64_t removed = 0;
    bool operator==(const LookupAnswersCleared&) const = default;
};

constexpr auto json_record(json::type_t<LookupAnswersCleared>) {
    return json::record<LookupAnswersCleared>("LookupAnswersCleared",
                                              json::field("removed", &LookupAnswersCleared::removed));
}

LookupReply handle_lookup(session::Session& session, const requests::Lookup& request,
                          const Clock& clock = system_clock());
void set_lookup(session::Session& session, const requests::SetLookup& request);
void clear_lookup(session::Session& session, const requests::ClearLookup& request);
void move_lookup(session::Session& session, const requests::MoveLookup& request);
LookupAnswersCleared clear_lookup_answers(session::Session& session);
// Drops every signed-in client; "callsign lookup lock" once poisoned.
void clear_lookup_cache(session::Session& session);

}  // namespace korvale::handlers
