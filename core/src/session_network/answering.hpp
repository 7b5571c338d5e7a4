#pragma once
// How the answering sessions of one logbook reach its pairing branches.
#include "sync/answer.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session

namespace korvale::session_network {

// What a session whose class answers pairing gives the answering sessions
// of this logbook: `own_window` for callers of its own listener, whose
// codes its pairing window checks, not for connections another logbook
// handed over. The class the session services build gives the real ones.
class AnsweringPairing {
public:
    virtual ~AnsweringPairing() = default;
    virtual sync::PairingBranch answering_pairing(bool own_window) = 0;
};

// The session's pairing branch; none, refusing every pairing call, for a
// session whose class answers none.
sync::PairingBranch answering_pairing(session::Session& session, bool own_window);

}  // namespace korvale::session_network
