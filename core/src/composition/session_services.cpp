/*
 * Builds sessions that answer the registry's calls by forwarding to the handler and dispatch
 * functions, and runs the backup work over the sessions now open. session_services supplies the
 * sync callback, SessionServices keeps it and copies it into each new HandledSession, and the
 * background step hands it on. A session gets its outside services while it is constructed and its
 * remaining slots in new_logbook_session, before the registry sees it.
 */
#include "composition/session_services.hpp"

#include "composition/opening_steps.hpp"
#include "composition/outside_services.hpp"
#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/snapshot.hpp"
#include "handlers/fetcher_slot.hpp"
#include "handlers/logbooks/backup.hpp"
#include "handlers/logbooks/lifecycle.hpp"
#include "handlers/station/equipment_sources.hpp"
#include "handlers/station/hamlib_workers.hpp"
#include "handlers/station/station_workers.hpp"
#include "handlers/sync/routes.hpp"
#include "http/client.hpp"
#include "http/web_fetch.hpp"
#include "pairing/host.hpp"

namespace korvale::composition {

namespace fs = std::filesystem;

HandledSession::HandledSession(fs::path folder, std::shared_ptr<platform::IdentityStore> store_context,
                               std::shared_ptr<session::LogbookFiles> files, handlers::SyncRunner run_sync)
    : session::Session(std::move(folder), std::move(store_context), std::move(files)), run_sync_(std::move(run_sync)) {
    // The slot belongs to the base session, which is complete by the time this body runs. Setting
    // it later replaces the production services.
    slot<handlers::OutsideServicesSlot>().set(production_outside_services());
}

std::optional<std::string> HandledSession::read_logbook_name() { return handlers::read_logbook_name(*this); }
void HandledSession::discard_unjoined_logbook() { handlers::discard_unjoined_logbook(*this); }
void HandledSession::remove_logbook_files() { handlers::remove_logbook_files(*this); }
logbooks::LogbookSummary HandledSession::removal_summary_snapshot() {
    return dispatch::removal_summary(dispatch::handle_snapshot(*this));
}
std::vector<logbooks::EquipmentSource> HandledSession::equipment_sources_of(std::string_view logbook_id) {
    std::vector<logbooks::EquipmentSource> out;
    // Each source becomes a JSON tree in the handler's order, so the registry needs no handler
    // type.
    for (const auto& source : handlers::equipment_sources_of(*this, logbook_id)) out.push_back(json::to_tree(source));
    return out;
}

std::chrono::milliseconds HandledSession::logbook_background_step() {
    return handlers::logbook_background_step(*this, run_sync_);
}

void HandledSession::start_session_workers() { handlers::start_station_workers(*this); }

void HandledSession::language_changed() { handlers::retry_network_failure(*this); }

std::span<const logbooks::OpeningStep> HandledSession::store_opening_steps() {
    // The namespace has to be spelled out: inside this member the bare name finds the member
    // itself, which would call itself without end.
    return composition::store_opening_steps();
}

sync::PairingBranch HandledSession::answering_pairing(bool own_window) {
    // The hooks live as long as the branch, which the answering thread
    // runs while it holds this session.
    if (!own_window) return pairing::pairing_branch(std::make_shared<pairing::NoPairingHooks>());
    // These hooks work on this very session, whereas the branch above gets hooks that hold no
    // session at all.
    return pairing::pairing_branch(std::make_shared<pairing::LogbookPairingHooks>(*this));
}

// The callback is kept in a slot of the session it notifies, so it captures a plain pointer; a
// shared_ptr there would keep the session alive through itself.
void tell_the_page_of_damaged_views(session::Session& session) {
    // Run only on threads that work on the session, so it outlives the call.
    session.slot<contact_cache::ContactCacheSlot>().on_damage_found([s = &session] { s->notify_changed(); });
}

std::shared_ptr<logbooks::LogbookSession> SessionServices::new_logbook_session(const fs::path& folder) {
    // The identity store and the files are shared by all sessions made here, while the sync
    // callback is copied into each. A HandledSession constructed directly lacks the damage
    // callback, station workers and web fetcher set below.
    auto session = std::make_shared<HandledSession>(folder, store_context_, files_, run_sync_);
    tell_the_page_of_damaged_views(*session);
    session->slot<handlers::StationWorkersSlot>().set(handlers::hamlib_station_workers());
    session->slot<handlers::WebFetcherSlot>().set(http::web_fetcher(http::curl_client()));
    return session;
}

namespace {

// Collects shared pointers inside `with` and returns them, so the callers do their slow work after
// it has ended and the sessions stay alive even if a slot is emptied meanwhile. The cast yields
// null for an empty slot or another session type, and those are skipped.
std::vector<std::shared_ptr<session::Session>> open_sessions(logbooks::LogbookSlots& entries) {
    std::vector<std::shared_ptr<session::Session>> sessions;
    entries.with([&](std::vector<logbooks::LogbookSlot>& slots) {
        for (const auto& slot : slots)
            if (auto concrete = std::dynamic_pointer_cast<session::Session>(slot.session)) sessions.push_back(concrete);
    });
    return sessions;
}

}  // namespace

void SessionServices::back_up_all_logbooks(const fs::path& data_folder,
                                           const std::shared_ptr<logbooks::LogbookSlots>& entries,
                                           logbooks::BackupMode mode) {
    const auto sessions = open_sessions(*entries);
    // With nothing open the backup handler is not called at all; the leftovers pass below does run
    // with an empty list.
    if (sessions.empty()) return;
    handlers::back_up_logbooks(data_folder, sessions, mode);
}

void SessionServices::clear_backup_leftovers(const fs::path& data_folder,
                                             const std::shared_ptr<logbooks::LogbookSlots>& entries) {
    handlers::clear_backup_leftovers_of(data_folder, open_sessions(*entries));
}

std::shared_ptr<SessionServices> session_services(std::shared_ptr<platform::IdentityStore> store_context,
                                                  std::shared_ptr<session::LogbookFiles> files) {
    // The callback captures nothing and receives its session on each call, so one callback serves
    // every session.
    return std::make_shared<SessionServices>(std::move(store_context), std::move(files), [](session::Session& session) {
        dispatch::run_request(session, requests::Request(requests::Sync{}));
    });
}

}  // namespace korvale::composition
