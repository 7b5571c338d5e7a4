#pragma once
// The thread that follows the rotator: reads the position every second,
// decides when a turn is over and reconnects after errors.
#include <chrono>
#include <functional>

#include "base/threads.hpp"
#include "hamlib_client/rotor_status.hpp"
#include "hamlib_client/worker_handle.hpp"
#include "model/rotor_settings.hpp"

namespace korvale::hamlib_client {

struct RotorContext {
    std::function<void()> notify;
    std::chrono::milliseconds poll_interval{1000};
    std::chrono::milliseconds reconnect_pause{3000};
};

// Errors: "Enter the rotctld address and port." The status must outlive
// the handle.
WorkerHandle start_rotor_poll(const model::rotor::Preferences& preferences, Guarded<rotor::Status>& status,
                              RotorContext context);

}  // namespace korvale::hamlib_client
