/*
 * Builds one snapshot of the station by pairing stored settings with the statuses held in the
 * session's StationStatus slot. Store errors pass up to the caller, whereas a status that cannot
 * be read falls back to a default one.
 */
#include "handlers/station/station_view.hpp"

#include "base/error.hpp"
#include "base/threads.hpp"
#include "handlers/station_status.hpp"
#include "model/hardware.hpp"
#include "store/meta_keys.hpp"
#include "store/radio_connections.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {

namespace {

template <class T>
T copy_status(Guarded<T>& slot) {
    try {
        // Copies while the lock is held, so the view keeps no reference into the guarded record.
        // Each status is locked separately, and two of them may therefore stem from slightly
        // different moments.
        return slot.with([](const T& status) { return status; });
    } catch (const Error&) {
        return T{};  // a poisoned status shows as the worker's empty status
    }
}

}  // namespace

StationView station_view(session::Session& session, store::Connection& connection) {
    StationStatus& published = session.slot<StationStatus>();
    StationView out;
    out.wsjtx.preferences =
        store::load_meta<wsjtx::Preferences>(connection, store::meta_key::wsjtx).value_or(wsjtx::Preferences{});
    out.wsjtx.status = copy_status(published.wsjtx);
    const model::Hardware hardware = store::radio_connections(connection);
    out.rig.preferences = hardware.rig;
    out.rig.status = copy_status(published.rig);
    out.rig.launches = hardware.rig_launch;
    out.rig.daemon = copy_status(published.rig_daemon);
    out.rotor.preferences = hardware.rotor;
    out.rotor.status = copy_status(published.rotor);
    out.rotor.launch = hardware.rotor_launch;
    out.rotor.daemon = copy_status(published.rotor_daemon);
    return out;
}

}  // namespace korvale::handlers
