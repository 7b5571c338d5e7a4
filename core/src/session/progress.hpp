#pragma once
// Progress of long jobs on their way to the page, and the per-session
// wrappers of the registry's callbacks that fall silent once the session is
// closed.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/monotonic.hpp"
#include "json/json.hpp"

namespace korvale::session {

struct ProgressPayload {
    std::string stage;  // "sign", "verify" or "save"
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    bool operator==(const ProgressPayload&) const = default;
};

constexpr auto json_record(json::type_t<ProgressPayload>) {
    return json::record<ProgressPayload>("ProgressPayload", json::field("stage", &ProgressPayload::stage),
                                         json::field("done", &ProgressPayload::done),
                                         json::field("total", &ProgressPayload::total));
}

using ChangedCallback = std::function<void()>;
using ProgressCallback = std::function<void(const ProgressPayload&)>;

// One job's reporter: the first report, the first of a new stage and the
// one that completes a stage always go out; between them at most one per
// 100 ms. Not shared between threads.
class ProgressThrottle {
public:
    explicit ProgressThrottle(std::shared_ptr<const ProgressCallback> callback,
                              const MonotonicClock& clock = steady_clock())
        : callback_(std::move(callback)), clock_(&clock) {}

    void report_progress(std::string_view stage, std::uint64_t done, std::uint64_t total);

private:
    std::shared_ptr<const ProgressCallback> callback_;
    const MonotonicClock* clock_;
    std::string last_stage_;
    std::optional<std::int64_t> last_ns_;
};

// The throttle as the progress function the stores' long jobs take; the
// throttle outlives the job.
inline std::function<void(std::string_view, std::size_t, std::size_t)> progress_fn(ProgressThrottle& throttle) {
    return [&throttle](std::string_view stage, std::size_t done, std::size_t total) {
        throttle.report_progress(stage, done, total);
    };
}

// The registry's callbacks as one session hands them on: nothing passes
// once `closed` is set.
struct SessionCallbacks {
    std::shared_ptr<const ChangedCallback> changed;
    std::shared_ptr<const ProgressCallback> progress;
    std::shared_ptr<std::atomic<bool>> closed = std::make_shared<std::atomic<bool>>(false);

    void notify_changed() const;
    void notify_progress(const ProgressPayload& payload) const;
    // The progress wrapper, for a throttle of this session.
    std::shared_ptr<const ProgressCallback> progress_wrapper() const;
};

}  // namespace korvale::session
