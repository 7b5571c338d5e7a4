#pragma once
// The session's radio and rotator workers with the program's own Hamlib
// daemons: the rig polling worker and its target, the rotor polling worker,
// one daemon slot for rigctld and one for rotctld, and the cache of model
// lists. The lock order is always a worker slot, then a daemon slot.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "hamlib_client/worker_handle.hpp"
#include "hamlib_daemons/model_list.hpp"
#include "hamlib_daemons/supervisor.hpp"
#include "handlers/station/station_workers.hpp"
#include "model/launch.hpp"
#include "model/rig_settings.hpp"
#include "model/rotor_settings.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// What rig polling follows: the chosen radio's address and its name.
struct RigTarget {
    model::rig::Preferences address;
    std::string name;
    bool operator==(const RigTarget&) const = default;
};

// The pauses of the workers; tests shorten them.
struct StationTiming {
    hamlib_daemons::SupervisorTiming supervisor;
    std::chrono::milliseconds rig_poll{1000};
    std::chrono::milliseconds rotor_poll{1000};
    std::chrono::milliseconds reconnect{3000};
};

class HamlibStationWorkers final : public handlers::StationWorkers {
public:
    explicit HamlibStationWorkers(StationTiming timing = {}) : timing_(std::move(timing)) {}
    ~HamlibStationWorkers() override;

    void apply_operating(session::Session& session, store::Store& store) override;
    void apply_rig_settings(session::Session& session, store::Store& store,
                            const model::rig::Preferences& settings) override;
    void apply_rotor_settings(session::Session& session, const model::rotor::Preferences& settings) override;
    void close(session::Session& session) override;
    void stop(session::Session&) override { stop_all(); }

    bool rotor_polling();
    std::optional<hamlib_daemons::ModelList> cached_models(const std::string& program);
    void cache_models(const std::string& program, const hamlib_daemons::ModelList& list);
    void clear_models();

private:
    void update_hamlib_daemon(std::mutex& slot_mutex, std::optional<hamlib_daemons::DaemonWorker>& slot,
                              Guarded<hamlib_daemons::DaemonStatus>& status, session::Session& session,
                              std::optional<hamlib_daemons::DaemonConfig> config);
    void stop_all();

    const StationTiming timing_;
    std::mutex rig_slot_mutex_;
    std::optional<hamlib_client::WorkerHandle> rig_worker_;
    std::mutex rig_target_mutex_;
    std::optional<RigTarget> rig_target_;
    std::mutex rotor_slot_mutex_;
    std::optional<hamlib_client::WorkerHandle> rotor_worker_;
    std::mutex rig_daemon_mutex_;
    std::optional<hamlib_daemons::DaemonWorker> rig_daemon_;
    std::mutex rotor_daemon_mutex_;
    std::optional<hamlib_daemons::DaemonWorker> rotor_daemon_;
    std::mutex cache_mutex_;
    std::map<std::string, hamlib_daemons::ModelList> cache_;
};

std::shared_ptr<HamlibStationWorkers> hamlib_station_workers(StationTiming timing = {});

// The polling target of the station's radio text, or none (rig off, a
// custom list of radios, or a radio nobody configured).
std::optional<RigTarget> resolve_operating_equipment(store::Store& store, const model::rig::Preferences& settings,
                                                     std::string_view rig_text);
// The stored Hamlib folder; unreadable counts as none.
std::optional<std::string> load_hamlib_folder(store::Store& store);
// The rigctld address for the station's radio text: the named radio's, else
// the settings' own.
model::rig::Preferences hamlib_radio_address(const model::rig::Preferences& settings, std::string_view rig_text);

}  // namespace korvale::handlers
