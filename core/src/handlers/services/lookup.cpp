/*
 * Answers callsign lookups from the callbook accounts and keeps the account list. A lookup first
 * loads the stored answer if it is still fresh, then asks the directories through clients held in
 * a session slot, stores what they returned, and only then fills gaps from the older answer. The
 * stored answer also stands in when the directories fail or find nothing. Setting or clearing an
 * account empties the client slot, so the next lookup builds its clients again.
 */
#include "handlers/services/lookup.hpp"

#include <map>
#include <memory>

#include "base/ids.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "handlers/fetcher_slot.hpp"
#include "handlers/messages.hpp"
#include "logbooks/lookup_accounts.hpp"
#include "logbooks/messages.hpp"
#include "lookup/directory.hpp"
#include "lookup/messages.hpp"
#include "lookup/run.hpp"
#include "model/callsign.hpp"

namespace korvale::handlers {

namespace {

// The session slot of the signed-in callbook clients by their account's
// secret, kept so that later lookups reuse the directories' sessions;
// "callsign lookup lock" once poisoned.
using LookupClientMap = std::map<Uuid, std::shared_ptr<lookup::LookupContext>>;
struct LookupClients : Guarded<LookupClientMap> {
    LookupClients() : Guarded(Message{"blokada wyszukiwania znaków", "callsign lookup lock"}) {}
};

// Everything but qrz becomes ham_qth, so a further request provider would need a case of its own
// here.
model::Provider provider_of(requests::Provider p) {
    return p == requests::Provider::qrz ? model::Provider::qrz : model::Provider::ham_qth;
}

// The stored answer as the whole reply.
LookupReply cached_reply(const model::SourcedProfile& cached) {
    LookupReply reply{cached.profile, true, cached.sources, {}, format_rfc3339_seconds_z(cached.profile.observed_at)};
    // A field holding only blanks counts as missing and is not listed.
    for (const auto& f : lookup::kProfileFields)
        if (!text::trim(cached.profile.*f.member).empty()) reply.cached_fields.emplace_back(f.adif);
    return reply;
}

// One client per account, made (unsigned-in) on first use; an account
// whose password cannot be read is passed over while another one serves.
std::vector<std::shared_ptr<lookup::LookupContext>> clients_for(session::Session& session, store::Store& store,
                                                                const std::vector<model::LookupAccount>& accounts) {
    std::vector<std::shared_ptr<lookup::LookupContext>> out;
    // Kept aside and thrown only when no client at all could be had. With three accounts and the
    // first one's password unreadable, the other two serve and the error is dropped.
    std::optional<Error> first_failure;
    session.slot<LookupClients>().with([&](LookupClientMap& clients) {
        for (const auto& account : accounts) {
            // A client already in the slot is used without reading the password again. The result
            // follows the order of `accounts`, not the map's.
            if (auto found = clients.find(account.secret); found != clients.end()) {
                out.push_back(found->second);
                continue;
            }
            try {
                auto context = std::make_shared<lookup::LookupContext>(
                    account.provider, account.username, logbooks::read_lookup_password(*store.identity_store, account),
                    session.slot<WebFetcherSlot>().get());
                clients.emplace(account.secret, context);
                out.push_back(std::move(context));
            } catch (const Error& e) {
                // Caught inside the slot's lock, because an exception leaving it would poison the
                // slot.
                if (!first_failure) first_failure = e;
            }
        }
    });
    if (out.empty() && first_failure) throw *first_failure;
    return out;
}

}  // namespace

LookupReply handle_lookup(session::Session& session, const requests::Lookup& request, const Clock& clock) {
    // The reduced call is used both as the key of the stored answer and in the question to the
    // directories, so the two must not be given different forms.
    const std::string call = model::base_callsign(text::trim(request.call));
    if (call.empty()) throw Error(std::string(lookup::messages::kEnterCallsign));
    store::Store store = session::open_joined_store(session);
    const UtcTime now = clock.now();
    std::optional<model::SourcedProfile> fallback = logbooks::load_cached_lookup_profile(store, call);
    // From here on a set `fallback` is a usable one; the later branches do not check its age
    // again.
    if (fallback && !model::cached_profile_is_fresh(fallback->profile, now)) fallback.reset();
    // The fraction of the second is dropped, matching the whole seconds in which replies give the
    // time.
    const UtcTime observed_at{now.seconds, 0};

    std::optional<model::SourcedProfile> fresh;
    // Loading the accounts and finding none are inside the try as well, so a fresh stored answer
    // is served even when no lookup account is set up.
    try {
        const auto accounts = logbooks::load_lookup_accounts(store);
        if (accounts.empty()) throw Error(messages::lookup_not_set_up());
        fresh = lookup::lookup_callsign_thread(clients_for(session, store, accounts), call, observed_at,
                                               lookup::kLookupRunLimit);
    } catch (const Error&) {
        if (fallback) return cached_reply(*fallback);
        throw;
    }
    // No error, but no answer either. Without a stored one the reply has no profile and `cached`
    // stays false.
    if (!fresh) {
        if (fallback) return cached_reply(*fallback);
        return LookupReply{};
    }
    // This must come before the merge below: a profile with its gaps already filled would store
    // old values again as if newly observed, and they could outlive their term.
    try {
        logbooks::cache_lookup_profile(store, call, *fresh);
    } catch (const Error&) {
        // The answer stands without its copy; the next lookup asks again.
    }
    LookupReply reply;
    if (fallback) {
        // Fills the gaps of `fresh` in place and returns the names of the fields it took. The time
        // of the stored answer is given only when at least one was taken, and `cached` stays false
        // because the rest is new.
        reply.cached_fields = lookup::merge_cached_profile(*fresh, *fallback);
        if (!reply.cached_fields.empty())
            reply.cache_observed_at = format_rfc3339_seconds_z(fallback->profile.observed_at);
    }
    reply.profile = std::move(fresh->profile);
    reply.sources = std::move(fresh->sources);
    return reply;
}

void set_lookup(session::Session& session, const requests::SetLookup& request) {
    const model::Provider provider = provider_of(request.provider);
    const std::string username(text::trim(request.username));
    // Nothing goes to the directory with a field the account could not be
    // saved without.
    if (username.empty()) throw Error(logbooks::messages::enter_a_user_name());
    if (request.password.empty()) throw Error(logbooks::messages::enter_a_password());
    if (request.verify) {
        // The probe is a throwaway client that never enters the slot. It runs before the store is
        // opened, so an exception from the check leaves the accounts unchanged.
        lookup::LookupContext probe(provider, username, request.password, session.slot<WebFetcherSlot>().get());
        lookup::verify_lookup_account(probe);
    }
    {
        store::Store store = session::open_joined_store(session);
        logbooks::set_lookup_account(store, provider, username, request.password);
    }
    // Done after the save, since a client kept under the account's secret would go on using the
    // old password.
    clear_lookup_cache(session);
}

void clear_lookup(session::Session& session, const requests::ClearLookup& request) {
    // Holds whatever was thrown until the clients are dropped; the caller still gets it
    // afterwards.
    std::exception_ptr failure;
    try {
        store::Store store = session::open_joined_store(session);
        std::optional<model::Provider> provider;
        if (request.provider) provider = provider_of(*request.provider);
        logbooks::clear_lookup_account(store, provider);
    } catch (...) {
        failure = std::current_exception();
    }
    // A password that could not be deleted still leaves the list saved
    // without its account, so no client of it may stay signed in.
    clear_lookup_cache(session);
    if (failure) std::rethrow_exception(failure);
}

void move_lookup(session::Session& session, const requests::MoveLookup& request) {
    // The clients are kept here: clients_for goes through the saved list on every lookup, so a new
    // order takes effect without signing in again.
    store::Store store = session::open_joined_store(session);
    logbooks::move_lookup(store, provider_of(request.provider), request.earlier);
}

LookupAnswersCleared clear_lookup_answers(session::Session& session) {
    store::Store store = session::open_joined_store(session);
    return {static_cast<std::uint64_t>(logbooks::clear_cached_lookup_profiles(store))};
}

std::vector<LookupAccountView> lookup_account_views(store::Store& store) {
    std::vector<LookupAccountView> out;
    for (const auto& account : logbooks::load_lookup_accounts(store))
        out.push_back(LookupAccountView{account.provider, account.username});
    return out;
}

void clear_lookup_cache(session::Session& session) {
    // A lookup already running holds shared pointers to its clients, so emptying the map does not
    // destroy them under it.
    session.slot<LookupClients>().with([](LookupClientMap& clients) { clients.clear(); });
}

}  // namespace korvale::handlers
