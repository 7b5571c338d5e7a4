/*
 * Thins out a job's progress reports by time and passes session callbacks on only while the shared
 * closed flag is unset.
 */
#include "session/progress.hpp"

namespace korvale::session {

namespace {
constexpr std::int64_t kProgressInterval_ns = 100'000'000;
}

void ProgressThrottle::report_progress(std::string_view stage, std::uint64_t done, std::uint64_t total) {
    if (!callback_ || !*callback_) return;
    const std::int64_t now = clock_->now_ns();
    // A dropped report leaves last_ns_ alone: after one sent at 0 ms, 99 ms is dropped and 100 ms
    // passes.
    if (last_ns_ && done != total && stage == last_stage_ && now - *last_ns_ < kProgressInterval_ns) return;
    last_stage_ = stage;
    last_ns_ = now;
    (*callback_)(ProgressPayload{std::string(stage), done, total});
}

void SessionCallbacks::notify_changed() const {
    if (!closed->load() && changed && *changed) (*changed)();
}

void SessionCallbacks::notify_progress(const ProgressPayload& payload) const {
    if (!closed->load() && progress && *progress) (*progress)(payload);
}

std::shared_ptr<const ProgressCallback> SessionCallbacks::progress_wrapper() const {
    // The captured copy shares the closed flag, so the wrapper can outlive this object and still
    // fall silent.
    return std::make_shared<const ProgressCallback>(
        [self = *this](const ProgressPayload& payload) { self.notify_progress(payload); });
}

}  // namespace korvale::session
