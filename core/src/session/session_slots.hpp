#pragma once
// The answering-session slots of one logbook: every connection served, on
// any transport, holds one until its thread ends, so a logbook never runs
// more than eight conversations at once.
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

namespace korvale::session {

inline constexpr std::size_t kSessionSlots = 8;

class SessionSlots {
public:
    // One taken slot, given back when it goes away.
    class Permit {
    public:
        explicit Permit(SessionSlots* owner) noexcept : owner_(owner) {}
        Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
        Permit& operator=(Permit&&) = delete;
        Permit(const Permit&) = delete;
        ~Permit() {
            if (owner_) owner_->release();
        }

    private:
        SessionSlots* owner_;
    };

    // A free slot, or nothing when all are taken; never waits.
    std::optional<Permit> try_take() {
        std::lock_guard lock(mutex_);
        if (taken_ >= kSessionSlots) return std::nullopt;
        ++taken_;
        return std::optional<Permit>(std::in_place, this);
    }
    std::size_t taken() const {
        std::lock_guard lock(mutex_);
        return taken_;
    }

private:
    void release() noexcept {
        std::lock_guard lock(mutex_);
        --taken_;
    }
    mutable std::mutex mutex_;
    std::size_t taken_ = 0;
};

}  // namespace korvale::session
