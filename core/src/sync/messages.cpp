/*
 * Each text is a constant Polish and English pair, and tr is called on it at every request, so no
 * chosen text is kept here between calls.
 */
#include "sync/messages.hpp"

#include "base/messages.hpp"

namespace korvale::sync::messages {
namespace {

constexpr korvale::Message kInterrupted{"synchronizacja została przerwana", "synchronisation was interrupted"};
constexpr korvale::Message kPeerOutOfSpace{
    "Na drugim urządzeniu zabrakło miejsca na dysku. Zwolnij tam miejsce i zsynchronizuj ponownie.",
    "The other device is out of disk space. Free some disk space there and sync again."};

}  // namespace

std::string sync_interrupted() { return tr(kInterrupted); }
std::string peer_out_of_space() { return tr(kPeerOutOfSpace); }

}  // namespace korvale::sync::messages
