#include "dispatch/arms.hpp"

namespace korvale::dispatch {

json::Value snapshot_reply(Session&) { throw unbuilt_kind_error("snapshot"); }

void add_snapshot_arms(ArmTable&) {}

}  // namespace korvale::dispatch
