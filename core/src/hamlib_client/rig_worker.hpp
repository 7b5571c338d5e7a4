#pragma once
// The thread that follows the radio: every second it reads frequency and
// mode through rigctld (every third poll the split state too), publishes
// them in the rig status and carries changes into the operating context.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/threads.hpp"
#include "hamlib_client/rig_client.hpp"
#include "hamlib_client/rig_sends.hpp"
#include "hamlib_client/rig_status.hpp"
#include "hamlib_client/worker_handle.hpp"
#include "store/store.hpp"

namespace korvale::hamlib_client {

struct RigContext {
    // Carries a reading into the operating context (previous reading or
    // none, current one); true when it wrote. Its errors are shown.
    std::function<bool(const std::optional<RigReading>&, const RigReading&)> follow;
    std::function<void()> notify;
    // The program's sends to this radio; a reading they make doubtful is
    // left out.
    RigSends* sends = nullptr;
    std::chrono::milliseconds poll_interval{1000};
    std::chrono::milliseconds reconnect_pause{3000};
};

// Errors: "Enter the rigctld address and port." for a blank host or port 0.
// The status must outlive the handle.
WorkerHandle start_rig_poll(std::string_view host, std::uint16_t port, Guarded<rig::Status>& status,
                            RigContext context);

// True when connected or the error text changed.
bool set_rig_connection_state(Guarded<rig::Status>& status, std::optional<std::string> error, bool connected);

// Frequency (with its band) and mode of the radio into the operating
// context when they moved; true when the context was written.
bool follow_rig_into_operating(store::Store& store, const std::optional<RigReading>& previous,
                               const RigReading& current);

}  // namespace korvale::hamlib_client
