#include "session/session.hpp"

#include <iostream>

#include "base/error.hpp"
#include "base/files.hpp"
#include "logbooks/store.hpp"
#include "qrz/receipts.hpp"
#include "session/discovery.hpp"
#include "session/lan.hpp"
#include "session/p2p.hpp"
#include "session/station_workers.hpp"
#include "session/wsjtx.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::session {

namespace fs = std::filesystem;

namespace {

constexpr Message kConnectionUnavailable{"stan połączeń jest niedostępny", "connection state is unavailable"};
// Nothing to sync yet: look again in five minutes.
constexpr std::chrono::milliseconds kIdleStep{300'000};


class RealLogbookFiles final : public LogbookFiles {
public:
    void move(const fs::path& from, const fs::path& to) override { files::move_no_replace(from, to); }
};

}  // namespace

std::shared_ptr<LogbookFiles> real_logbook_files() { return std::make_shared<RealLogbookFiles>(); }

Session::Session(fs::path folder, std::shared_ptr<platform::IdentityStore> store_context,
                 std::shared_ptr<LogbookFiles> files)
    : folder_(std::move(folder)),
      store_context_(std::move(store_context)),
      files_(std::move(files)),
      data_folder_(folder_),
      connection_(kConnectionUnavailable),
      others_(std::string("registry link unavailable")),
      station_workers_(idle_station_workers()) {
    discovery_setup_.config = discovery_config_of_environment();
}

Session::~Session() { close_logbook_session(); }

fs::path Session::data_folder() const {
    std::lock_guard lock(data_folder_mutex_);
    return data_folder_;
}

void Session::set_data_folder(const fs::path& data_folder) {
    std::lock_guard lock(data_folder_mutex_);
    data_folder_ = data_folder;
}

void Session::notify_changed() {
    std::optional<SessionCallbacks> callbacks;
    try {
        callbacks = connection_.with([](ConnectionState& s) { return s.callbacks; });
    } catch (const Error&) {
        return;  // a poisoned connection state reaches no one
    }
    callbacks->notify_changed();
}

ProgressThrottle Session::progress_reporter() {
    try {
        return ProgressThrottle(connection_.with([](ConnectionState& s) { return s.callbacks.progress_wrapper(); }));
    } catch (const Error&) {
        return ProgressThrottle(nullptr);
    }
}

std::shared_ptr<logbooks::OtherLogbooks> Session::others() {
    try {
        return others_.with([](auto& held) { return held; });
    } catch (const Error&) {
        return nullptr;
    }
}

DiscoverySetup Session::discovery_setup() const {
    std::lock_guard lock(discovery_setup_mutex_);
    return discovery_setup_;
}

void Session::set_discovery_setup(DiscoverySetup setup) {
    std::lock_guard lock(discovery_setup_mutex_);
    discovery_setup_ = std::move(setup);
}

std::shared_ptr<StationWorkers> Session::station_workers() {
    std::lock_guard lock(station_workers_mutex_);
    return station_workers_;
}

void Session::set_station_workers(std::shared_ptr<StationWorkers> workers) {
    std::lock_guard lock(station_workers_mutex_);
    station_workers_ = std::move(workers);
}

namespace {
struct NoFetcher final : http::WebFetcher {
    [[noreturn]] static std::string refuse() { throw Error("no web access in this logbook session"); }
    std::string fetch_text(const std::string&) const override { refuse(); }
    std::string fetch_text_within(const std::string&, std::chrono::milliseconds) const override { refuse(); }
    std::string fetch_large(const std::string&, std::uint64_t) const override { refuse(); }
};
}  // namespace

std::shared_ptr<const http::WebFetcher> Session::web_fetcher() const {
    std::lock_guard lock(web_fetcher_mutex_);
    if (web_fetcher_) return web_fetcher_;
    static const auto none = std::make_shared<NoFetcher>();
    return none;
}

void Session::set_web_fetcher(std::shared_ptr<const http::WebFetcher> fetcher) {
    std::lock_guard lock(web_fetcher_mutex_);
    web_fetcher_ = std::move(fetcher);
}

std::shared_ptr<Session> Session::shared() {
    auto self = weak_from_this().lock();
    if (!self) throw Error("the logbook session is not shared");
    return self;
}

sync::PairingBranch Session::answering_pairing(bool) { return {}; }

std::unique_lock<std::mutex> Session::try_connection_lock() {
    return std::unique_lock(connection_lock_, std::try_to_lock);
}

void Session::store_session_hook(std::shared_ptr<logbooks::OtherLogbooks> others) {
    try {
        others_.with([&](auto& held) { held = std::move(others); });
    } catch (const Error&) {
        // a poisoned slot keeps what it held
    }
}

void Session::install_change_callback(logbooks::ChangeCallback callback) {
    auto shared = std::make_shared<const ChangedCallback>(std::move(callback));
    try {
        connection_.with([&](ConnectionState& s) {
            s.callbacks.changed = shared;
            s.callbacks.closed = closed_;
        });
    } catch (const Error&) {
    }
}

void Session::install_progress_callback(logbooks::ProgressCallback callback) {
    auto shared = std::make_shared<const ProgressCallback>(
        [callback = std::move(callback)](const ProgressPayload& p) { callback(json::to_value(p)); });
    try {
        connection_.with([&](ConnectionState& s) {
            s.callbacks.progress = shared;
            s.callbacks.closed = closed_;
        });
    } catch (const Error&) {
    }
}

// Discovery and station control belong to the active logbook: one that
// steps back stops them.
void Session::stop_session_workers() {
    try {
        stop_discovery(*this);
    } catch (const Error&) {
        // a poisoned discovery slot: its worker still sees the closed flag
    }
    try {
        stop_wsjtx_listener(*this);
    } catch (const Error&) {
        // a poisoned slot: nothing can reach the listener any more
    }
    try {
        station_workers()->stop(*this);
    } catch (const Error& e) {
        std::cerr << "korvale: stopping the station workers: " << e.full_text() << "\n";
    }
}

namespace {

// One step of starting the workers; a failure is told and the others still
// start.
template <class F>
void start_step(std::string_view what, F&& step) {
    try {
        step();
    } catch (const Error& e) {
        std::cerr << "korvale: starting " << what << ": " << e.full_text() << "\n";
    }
}

}  // namespace

void Session::start_session_workers() {
    if (closed()) return;
    std::error_code ec;
    // A logbook not set up yet has nothing stored, and opening would make
    // its database.
    if (!fs::exists(folder_ / logbooks::kDatabaseFile, ec)) return;
    std::optional<model::rotor::Preferences> rotor;
    std::optional<wsjtx::Preferences> listener;
    start_step("radio control", [&] {
        store::Store store = open_joined_store(*this);
        rotor = store::load_meta<model::rotor::Preferences>(store.connection, store::meta_key::rotor);
        listener = store::load_meta<wsjtx::Preferences>(store.connection, store::meta_key::wsjtx);
        const auto rig = store::load_meta<model::rig::Preferences>(store.connection, store::meta_key::rig);
        if (rig && rig->enabled) station_workers()->apply_rig_settings(*this, store, *rig);
    });
    if (rotor && rotor->enabled)
        start_step("rotator control", [&] { station_workers()->apply_rotor_settings(*this, *rotor); });
    if (listener && listener->enabled)
        start_step("the WSJT-X listener", [&] { apply_wsjtx_settings(*this, *listener); });
}

void Session::close_logbook_session() {
    if (closed_->exchange(true)) return;
    try {
        stop_lan_listener(*this);
    } catch (const Error&) {
        // a poisoned listener slot: its thread still sees the closed flag
    }
    // Parking needs the rotor worker that stop_session_workers would end.
    try {
        station_workers()->close(*this);
    } catch (const Error& e) {
        std::cerr << "korvale: stopping the station workers: " << e.full_text() << "\n";
    }
    stop_session_workers();
    close_session_endpoint(*this);
    store_pool_->clear();
}

std::chrono::milliseconds Session::logbook_background_step() { return kIdleStep; }

std::optional<Uuid> Session::cached_collection() {
    {
        std::lock_guard lock(collection_mutex_);
        if (collection_) return collection_;
    }
    std::error_code ec;
    if (!fs::exists(folder_ / logbooks::kDatabaseFile, ec)) return std::nullopt;
    std::optional<Uuid> found;
    try {
        store::Store s = logbooks::open_store(folder_, store_context_);
        found = store::require_context(s).collection;
    } catch (const Error&) {
        return std::nullopt;  // not joined, or unreadable: look again next time
    }
    std::lock_guard lock(collection_mutex_);
    if (!collection_) collection_ = found;
    return collection_;
}

namespace {

store::Store open_store_of(Session& session) {
    if (!session.closed())
        if (auto kept = session.store_pool().take(session.folder() / logbooks::kDatabaseFile))
            return store::Store{session.store_context(), std::move(*kept), session.write_authorization()};
    store::Store store = logbooks::open_store(session.folder(), session.store_context());
    store.authorization = session.write_authorization();
    if (!session.closed()) session.store_pool().adopt(store.connection);
    return store;
}

}  // namespace

store::Store open_joined_store(Session& session) {
    store::Store store = open_store_of(session);
    // A request never fails for the adoption; it is tried again at the next
    // opening until it has run to its end.
    try {
        qrz::adopt_qrz_receipts(store);
    } catch (...) {
        std::cerr << "korvale: QRZ confirmations not adopted yet: " << current_error().full_text() << "\n";
    }
    return store;
}

std::shared_ptr<Session> as_session(const std::shared_ptr<logbooks::LogbookSession>& session) {
    auto concrete = std::dynamic_pointer_cast<Session>(session);
    if (!concrete) throw Error("the active logbook is missing");
    return concrete;
}

}  // namespace korvale::session
