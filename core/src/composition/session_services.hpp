#pragma once
// The sessions the registry opens, wired with every area's slots. A
// session::Session holds the runtime of one logbook; what the registry asks
// of it that takes the request handlers (the logbook's name, its removal and
// removal summary, its equipment sources) and the backup pass over every
// logbook are answered here, so neither the session nor any one handler area
// needs the others.
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handlers/sync/background.hpp"
#include "logbooks/registry.hpp"
#include "platform/secure_storage.hpp"
#include "session/session.hpp"
#include "session_network/answering.hpp"

namespace korvale::composition {

// Has the session tell the page that the log changed when reading it finds
// damaged contact records: the counts the page holds were taken from the
// views table, which still counts them.
void tell_the_page_of_damaged_views(session::Session& session);

// A session as the registry gets it. Its background step syncs through
// `run_sync`, which the request entry above this module gives; without one
// the step never syncs.
class HandledSession final : public session::Session, public session_network::AnsweringPairing {
public:
    // Talks to the production outside services; a test may set its fakes
    // in the slot before the first request.
    HandledSession(std::filesystem::path folder, std::shared_ptr<platform::IdentityStore> store_context,
                   std::shared_ptr<session::LogbookFiles> files = session::real_logbook_files(),
                   handlers::SyncRunner run_sync = {});

    std::optional<std::string> read_logbook_name() override;
    void discard_unjoined_logbook() override;
    void remove_logbook_files() override;
    logbooks::LogbookSummary removal_summary_snapshot() override;
    std::vector<logbooks::EquipmentSource> equipment_sources_of(std::string_view logbook_id) override;
    std::chrono::milliseconds logbook_background_step() override;
    void start_session_workers() override;
    sync::PairingBranch answering_pairing(bool own_window) override;
    void language_changed() override;
    std::span<const logbooks::OpeningStep> store_opening_steps() override;

private:
    handlers::SyncRunner run_sync_;
};

// Builds the sessions the registry opens.
class SessionServices : public logbooks::LogbookServices {
public:
    explicit SessionServices(std::shared_ptr<platform::IdentityStore> store_context,
                             std::shared_ptr<session::LogbookFiles> files = session::real_logbook_files(),
                             handlers::SyncRunner run_sync = {})
        : store_context_(std::move(store_context)), files_(std::move(files)), run_sync_(std::move(run_sync)) {}
    std::shared_ptr<logbooks::LogbookSession> new_logbook_session(const std::filesystem::path& folder) override;
    void back_up_all_logbooks(const std::filesystem::path& data_folder,
                              const std::shared_ptr<logbooks::LogbookSlots>& entries,
                              logbooks::BackupMode mode) override;
    void clear_backup_leftovers(const std::filesystem::path& data_folder,
                                const std::shared_ptr<logbooks::LogbookSlots>& entries) override;

private:
    std::shared_ptr<platform::IdentityStore> store_context_;
    std::shared_ptr<session::LogbookFiles> files_;
    handlers::SyncRunner run_sync_;
};

// The sessions the registry opens, their background step syncing through
// the request entry as the sync button does.
std::shared_ptr<SessionServices> session_services(
    std::shared_ptr<platform::IdentityStore> store_context,
    std::shared_ptr<session::LogbookFiles> files = session::real_logbook_files());

}  // namespace korvale::composition
