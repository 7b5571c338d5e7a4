#pragma once
// How this computer reaches the logbook's station hardware, kept as four
// meta values: rig, rig_launch, rotor and rotor_launch.
#include "model/hardware.hpp"
#include "store/sqlite.hpp"

namespace korvale::store {

// The four values, each missing one as its default (rig and rotor defaults,
// no launches). A value that does not read fails the call.
model::Hardware radio_connections(Connection& connection);

// The first broken limit: the rotor check, the rig address, the counts, each
// radio, each launch, the rotor launch (texts pinned by
// core/tests/store/radio_connections_test.cpp). No storage access.
void check_radio_connections(const model::Hardware& hardware);

// Checks, then writes the four values in order inside the caller's
// transaction; none as null for rotor_launch.
void save_radio_connections(Connection& connection, const model::Hardware& hardware);

}  // namespace korvale::store
