#include "handlers/sync/routes.hpp"

#include "base/error.hpp"
#include "base/messages.hpp"
#include "handlers/sync/preferences.hpp"
#include "session/discovery.hpp"
#include "session/lan.hpp"
#include "store/authorize.hpp"

namespace korvale::handlers {

namespace {

constexpr std::uint16_t kLanPort = 7355;

constexpr Message kCannotStartEndpoint{"nie można uruchomić endpointu p2p", "cannot start the p2p endpoint"};
constexpr Message kNoInternetRoute{"trasa internetowa nie jest dostępna w tej wersji programu",
                                   "the Internet route is not available in this build"};

}  // namespace

void connect_peers(session::Session& session) {
    bool joined = false;
    {
        store::Store store = session::open_joined_store(session);
        std::optional<store::SignedGrant> own;
        try {
            own = store::own_device_grant(store);
        } catch (const Error&) {
            // no grant yet: the listener still answers whoever pairs
        }
        if (own) store::check_device_grant(store, *own, own->body.device.transport_key);
        try {
            store::require_context(store);
            joined = true;
        } catch (const Error&) {
        }
    }
    session::start_lan_listener(session.shared(), kLanPort);
    if (joined) session::start_discovery(session.shared(), true);
}

void start_internet_listener(session::Session& session) {
    {
        store::Store store = session::open_joined_store(session);
        store::check_secure_storage(store);
    }
    bool recorded = false;
    try {
        recorded =
            session.connection_state().with([](session::ConnectionState& s) { return s.p2p_address.has_value(); });
    } catch (const Error&) {
        throw Error("listener unavailable");
    }
    if (recorded) return;
    throw Error(tr(kCannotStartEndpoint), Error(tr(kNoInternetRoute)));
}

void apply_network_switches(session::Session& session, bool lan, bool internet) {
    if (lan) {
        connect_peers(session);
    } else {
        session::stop_discovery(session);
        session::stop_lan_listener(session);
    }
    if (internet) {
        start_internet_listener(session);
        return;
    }
    // No endpoint runs in this build; only its address can be left behind.
    try {
        session.connection_state().with([](session::ConnectionState& s) { s.p2p_address.reset(); });
    } catch (const Error&) {
        // a poisoned state keeps the address
    }
    session.notify_changed();
}

void switch_network(session::Session& session, bool lan, bool internet) {
    set_network_preferences(session, lan, internet);
    try {
        apply_network_switches(session, lan, internet);
    } catch (const Error& e) {
        try {
            session.connection_state().with([&](session::ConnectionState& s) { s.network_error = e.full_text(); });
        } catch (const Error&) {
        }
        throw;
    }
}

}  // namespace korvale::handlers
