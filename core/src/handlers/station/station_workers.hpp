#pragma once
// Bringing a session's radio and rotator workers in line with the station
// settings just stored. The session holds one StationWorkers; the requests
// that change the operating context, the rig settings or the rotator
// settings call it after their store writes, and its errors pass up
// unchanged (what was stored stays stored).
#include <memory>
#include <mutex>

#include "model/rig_settings.hpp"
#include "model/rotor_settings.hpp"
#include "store/store.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session

namespace korvale::handlers {

class StationWorkers {
public:
    virtual ~StationWorkers() = default;
    // After the operating context changed: with the rig switched on, the
    // radio the context names may be another one, and then the rig settings
    // are applied again. With the rig off nothing happens.
    virtual void apply_operating(session::Session& session, store::Store& store) = 0;
    // Restarts rig polling (and the program's own rigctld) for the given rig
    // settings; with a store the caller opened.
    virtual void apply_rig_settings(session::Session& session, store::Store& store,
                                    const model::rig::Preferences& settings) = 0;
    // Restarts rotor polling (and the program's own rotctld); called with no
    // store open.
    virtual void apply_rotor_settings(session::Session& session, const model::rotor::Preferences& settings) = 0;
    // The logbook closes: the rotator parks when the operator asked for it,
    // then every worker and daemon of the session stops.
    virtual void close(session::Session&) {}
    // Another logbook becomes active: every worker and daemon of the session
    // stops, and the rotator stays where it is.
    virtual void stop(session::Session&) {}
};

// The workers of a session before radio control is installed: nothing polls
// and no daemon runs, so there is nothing to restart. apply_operating still
// reads the rig settings (their read error is its error) and hands an
// enabled rig to apply_rig_settings, which does nothing here;
// apply_rotor_settings refuses rotator settings that do not validate.
std::shared_ptr<StationWorkers> idle_station_workers();

// The session slot of the station workers; idle ones until radio control
// installs its own. When the logbook closes the rotator parks (when the
// operator asked for it) before every worker stops; when it steps back they
// only stop.
class StationWorkersSlot {
public:
    std::shared_ptr<StationWorkers> workers();
    void set(std::shared_ptr<StationWorkers> workers);
    void stop(session::Session& session);
    void close(session::Session& session);

private:
    std::mutex mutex_;
    std::shared_ptr<StationWorkers> workers_ = idle_station_workers();
};

// The logbook becomes active: the radio, the rotator and the WSJT-X
// listener start as their stored settings say; a part that fails is told on
// standard error and the others still start. Nothing starts for a closed
// logbook or one not set up yet.
void start_station_workers(session::Session& session);

}  // namespace korvale::handlers
