#pragma once
// One open logbook's runtime: its folders, the context its stores are opened
// with, the callbacks to the front end, the caches and worker slots that
// outlive a request. It holds no open store: every request, worker and
// background step opens its own with open_joined_store. Shared by the
// registry, the requests on the logbook and its threads.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "base/monotonic.hpp"
#include "base/threads.hpp"
#include "catalog/checks.hpp"
#include "catalog/completion.hpp"
#include "discovery/loop.hpp"
#include "hamlib/daemon_status.hpp"
#include "hamlib_io/rig_sends.hpp"
#include "hamlib_io/rig_status.hpp"
#include "hamlib_io/rotor_status.hpp"
#include "http/web_fetcher.hpp"
#include "logbooks/registry.hpp"
#include "lookup/directory.hpp"
#include "network/p2p_endpoint.hpp"
#include "pairing/state.hpp"
#include "platform/secure_storage.hpp"
#include "qrz/report.hpp"
#include "session/connection_state.hpp"
#include "session/contact_cache.hpp"
#include "session/progress.hpp"
#include "session/session_slots.hpp"
#include "store/authorize.hpp"
#include "store/connection_pool.hpp"
#include "store/store.hpp"
#include "sync/answer.hpp"
#include "wsjtx/listener.hpp"
#include "wsjtx/settings.hpp"

namespace korvale::session {

class StationWorkers;

// The running LAN listener of a logbook: its thread and the flag that ends it.
struct LanListenerSlot {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
};

// The running discovery worker of a logbook: its thread and whether the
// thread has ended on its own.
struct DiscoverySlot {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
};

// What a session's discovery worker is built from; tests give their own
// settings (a loopback target), responder and clocks.
struct DiscoverySetup {
    discovery::DiscoveryConfig config = discovery::discovery_defaults();
    std::shared_ptr<discovery::PairingResponder> responder = discovery::avahi_responder();
    const Clock* clock = &system_clock();
    const MonotonicClock* monotonic = &steady_clock();
};

// How a session's peer-to-peer endpoint reaches other devices; tests give
// a loopback transport and short waits.
struct P2pSetup {
    network::PeerTransportFactory transport = network::net_transport_factory();
    network::P2pTimings timings;
};

// The peer-to-peer endpoint of a logbook, from its first use until its
// Internet route is switched off or the session closes.
struct EndpointSlot {
    std::mutex mutex;  // held across a start, so concurrent callers share it
    std::shared_ptr<network::P2pEndpoint> endpoint;
    P2pSetup setup;
};

// What the station workers publish, each record behind its own lock.
struct StationStatus {
    Guarded<wsjtx::Status> wsjtx{std::string("wsjtx status unavailable")};
    Guarded<hamlib_io::rig::Status> rig{std::string("rig status unavailable")};
    hamlib_io::RigSends rig_sends;
    Guarded<hamlib::DaemonStatus> rig_daemon{std::string("rig daemon status unavailable")};
    Guarded<hamlib_io::rotor::Status> rotor{std::string("rotor status unavailable")};
    Guarded<hamlib::DaemonStatus> rotor_daemon{std::string("rotor daemon status unavailable")};
};

// Program key -> (the catalog's digest as listed, its code index), refreshed
// when the listed digest changes.
using CatalogCache =
    Guarded<std::unordered_map<std::string, std::pair<std::string, std::shared_ptr<const catalog::CatalogNames>>>>;

// What the award requests keep of one contact cache record: its credit
// input digest, worked out once, and the completion of each program last
// evaluated over it, by the program and the catalogs listed then, from
// which completion pages are cut. A newer record starts it afresh.
struct AwardRecord {
    std::weak_ptr<const ContactCache> contacts;
    std::string credit_digest;
    std::map<std::string, std::shared_ptr<const std::optional<catalog::Completion>>> completions;
};
using AwardCache = Guarded<AwardRecord>;

// The file moves of a logbook removal; tests put failures in.
class LogbookFiles {
public:
    virtual ~LogbookFiles() = default;
    // Moves from to to without replacing anything; throws korvale::Error
    // with the system's reason.
    virtual void move(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};
std::shared_ptr<LogbookFiles> real_logbook_files();

class Session : public logbooks::LogbookSession,
                public pairing::PairingSite,
                public std::enable_shared_from_this<Session> {
public:
    Session(std::filesystem::path folder, std::shared_ptr<platform::IdentityStore> store_context,
            std::shared_ptr<LogbookFiles> files = real_logbook_files());
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::filesystem::path& folder() const noexcept { return folder_; }
    // The data folder; the logbook folder until the registry sets it.
    std::filesystem::path data_folder() const;
    const std::shared_ptr<platform::IdentityStore>& store_context() const noexcept { return store_context_; }
    LogbookFiles& files() const noexcept { return *files_; }
    bool closed() const noexcept override { return closed_->load(); }
    // The session as its owners share it, for the threads that outlive a
    // request; an error for one that no shared pointer holds.
    std::shared_ptr<Session> shared();

    // Tells the front end the logbook changed; silent once closed or without
    // a callback.
    void notify_changed() override;
    // A reporter for one long job; it reports nothing once the session closes.
    ProgressThrottle progress_reporter();
    // The registry's view of the other open logbooks, if installed.
    std::shared_ptr<logbooks::OtherLogbooks> others();

    // Held for a whole join or sync; only ever tried. Empty (not owning)
    // while another thread holds it.
    std::unique_lock<std::mutex> try_connection_lock();
    ContactCacheSlot& contact_cache() noexcept { return contact_cache_; }
    // Connections of this logbook's store kept open between requests.
    store::ConnectionPool& store_pool() noexcept { return *store_pool_; }
    // The write checks kept for this session's stores.
    const std::shared_ptr<store::WriteAuthorization>& write_authorization() const noexcept {
        return write_authorization_;
    }
    // The network and pairing state with the callbacks; "connection state
    // is unavailable" once poisoned.
    Guarded<ConnectionState>& connection_state() noexcept { return connection_; }
    void with_pairing_state(const std::function<void(pairing::PairingState&)>& f) override {
        connection_.with([&](ConnectionState& state) { f(state); });
    }
    StationStatus& station_status() noexcept { return station_status_; }
    CatalogCache& catalog_cache() noexcept { return catalog_cache_; }
    AwardCache& award_cache() noexcept { return award_cache_; }
    // The clock of the pairing window and of the countdowns the snapshot
    // shows; tests set a fake one before the session is used.
    const MonotonicClock& monotonic_clock() const noexcept override { return *monotonic_clock_.load(); }
    void set_monotonic_clock(const MonotonicClock& clock) noexcept { monotonic_clock_.store(&clock); }
    // The pairing branches of the sessions this logbook answers:
    // `own_window` for callers of its own listener, whose codes its pairing
    // window checks, not for connections another logbook handed over. None
    // refuses every pairing call; the class the session services build
    // gives the real ones.
    virtual sync::PairingBranch answering_pairing(bool own_window);
    // Shared by the answering sessions of every transport.
    SessionSlots& session_slots() noexcept { return session_slots_; }
    // The Internet route's endpoint, when one runs, and its setup.
    EndpointSlot& endpoint_slot() noexcept { return endpoint_slot_; }
    // The LAN listener, when one runs; "listener unavailable" once poisoned.
    Guarded<std::optional<LanListenerSlot>>& lan_listener() noexcept { return lan_listener_; }
    // The discovery worker, when one runs; "discovery unavailable" once
    // poisoned. The running flag is cleared to stop it.
    Guarded<std::optional<DiscoverySlot>>& discovery_slot() noexcept { return discovery_slot_; }
    const std::shared_ptr<std::atomic<bool>>& discovery_running() const noexcept { return discovery_running_; }
    // The WSJT-X listener, when one runs; "wsjtx state unavailable" once
    // poisoned.
    Guarded<std::optional<wsjtx::ListenerHandle>>& wsjtx_listener() noexcept { return wsjtx_listener_; }
    DiscoverySetup discovery_setup() const;
    void set_discovery_setup(DiscoverySetup setup);
    // Set once the session closes; the listener and workers end on it.
    const std::shared_ptr<std::atomic<bool>>& shutdown_flag() const noexcept { return closed_; }
    // The radio and rotator workers the station requests re-apply settings
    // to; idle ones until radio control installs its own.
    std::shared_ptr<StationWorkers> station_workers();
    void set_station_workers(std::shared_ptr<StationWorkers> workers);
    // The signed-in callbook clients by their account's secret, kept so
    // that later lookups reuse the directories' sessions; "callsign lookup
    // lock" once poisoned.
    using LookupClients = std::map<Uuid, std::shared_ptr<lookup::LookupContext>>;
    Guarded<LookupClients>& lookup_clients() noexcept { return lookup_clients_; }
    // The one fetcher every callbook client of this logbook shares; one that
    // refuses every request until the session services set the real one.
    std::shared_ptr<const http::WebFetcher> web_fetcher() const;
    void set_web_fetcher(std::shared_ptr<const http::WebFetcher> fetcher);

    // What the last successful QRZ check left for an import; empty until
    // one ran in this session. "qrz state unavailable" once poisoned.
    Guarded<std::optional<qrz::QrzCheckState>>& qrz_check_slot() noexcept { return qrz_check_slot_; }

    // What the registry asks of a session.
    void set_data_folder(const std::filesystem::path& data_folder) override;
    void store_session_hook(std::shared_ptr<logbooks::OtherLogbooks> others) override;
    void install_change_callback(logbooks::ChangeCallback callback) override;
    void install_progress_callback(logbooks::ProgressCallback callback) override;
    // What needs the request handlers (reading the logbook's name, removing
    // it, its removal summary and equipment sources) is left to the class
    // the session services build.
    void stop_session_workers() override;
    void start_session_workers() override;
    void close_logbook_session() override;
    std::chrono::milliseconds logbook_background_step() override;
    std::optional<Uuid> cached_collection() override;

private:
    const std::filesystem::path folder_;
    const std::shared_ptr<platform::IdentityStore> store_context_;
    const std::shared_ptr<LogbookFiles> files_;
    mutable std::mutex data_folder_mutex_;
    std::filesystem::path data_folder_;
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
    Guarded<ConnectionState> connection_;
    std::atomic<const MonotonicClock*> monotonic_clock_{&steady_clock()};
    Guarded<std::shared_ptr<logbooks::OtherLogbooks>> others_;
    std::mutex connection_lock_;
    ContactCacheSlot contact_cache_;
    const std::shared_ptr<store::ConnectionPool> store_pool_ = store::ConnectionPool::create();
    const std::shared_ptr<store::WriteAuthorization> write_authorization_ =
        std::make_shared<store::WriteAuthorization>();
    StationStatus station_status_;
    CatalogCache catalog_cache_{std::string("catalog cache unavailable")};
    AwardCache award_cache_{std::string("award cache unavailable")};
    SessionSlots session_slots_;
    EndpointSlot endpoint_slot_;
    Guarded<std::optional<LanListenerSlot>> lan_listener_{std::string("listener unavailable")};
    Guarded<std::optional<DiscoverySlot>> discovery_slot_{std::string("discovery unavailable")};
    std::shared_ptr<std::atomic<bool>> discovery_running_ = std::make_shared<std::atomic<bool>>(false);
    Guarded<std::optional<wsjtx::ListenerHandle>> wsjtx_listener_{std::string("wsjtx state unavailable")};
    mutable std::mutex discovery_setup_mutex_;
    DiscoverySetup discovery_setup_;
    std::mutex station_workers_mutex_;
    std::shared_ptr<StationWorkers> station_workers_;
    Guarded<LookupClients> lookup_clients_{Message{"blokada wyszukiwania znaków", "callsign lookup lock"}};
    Guarded<std::optional<qrz::QrzCheckState>> qrz_check_slot_{std::string("qrz state unavailable")};
    mutable std::mutex web_fetcher_mutex_;
    std::shared_ptr<const http::WebFetcher> web_fetcher_;
    // Set once, the first value found stays.
    std::mutex collection_mutex_;
    std::optional<Uuid> collection_;
};

// A new store handle on the session's logbook, owned by the caller.
store::Store open_joined_store(Session& session);

// The concrete session behind one the registry hands out.
std::shared_ptr<Session> as_session(const std::shared_ptr<logbooks::LogbookSession>& session);

}  // namespace korvale::session
