#pragma once
// The log's name on its way to a device that just joined.
//
// `paired` holds the context and the grants alone, as every device reads
// it. The name travels after it as what it is, the log's signed name
// setting, in an ordinary delta: the joiner stores it as it would at its
// first sync and shows the name from then on. A device that reads only
// `paired` closes the session and never sees the delta, and a host that
// sends none closes its side, so neither waits for the other.
#include "network/noise_session.hpp"
#include "store/store.hpp"

namespace korvale::pairing {

// After `paired`: one delta holding the latest version of the log's name
// setting (none when the log has never been named). The admission is
// complete already, so a joiner gone by now is no failure.
void send_log_name(network::NoiseSession& session, store::Store& store) noexcept;

// After the membership is stored: the host's delta, when one comes, stored
// with every check of a sync. Anything else, or a closed session, leaves
// the name to the first sync.
void receive_log_name(network::NoiseSession& session, store::Store& store) noexcept;

}  // namespace korvale::pairing
