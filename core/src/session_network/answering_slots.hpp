#pragma once
// The answering-session slots of one logbook, on every transport at once.
//
// A connection first holds a caller slot, while nobody knows who calls:
// until the handshake proves a key this logbook has granted, or the first
// message shows a grant or a pairing this device can serve. Only then does
// it take one of the eight session slots, so a stranger who opens
// connections and stalls never holds what the operator's own devices need.
// Caller slots are few and bounded in memory (each may read one message);
// when they are all held, a newcomer cuts the unplaced connection that has
// come least far, the oldest first.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace korvale::session {
class Session;
}

namespace korvale::session_network {

inline constexpr std::size_t kSessionSlots = 8;
inline constexpr std::size_t kCallerSlots = 8;
// Cut connections whose threads have not ended yet; past this, newcomers
// are closed, so a flood cannot pile up threads.
inline constexpr std::size_t kLingeringCuts = 64;

class AnsweringSlots {
public:
    // How far an unplaced connection has come; a cut takes the lowest.
    enum class Stage : std::uint8_t { accepted, first_frame, handshake_done };

private:
    struct Entry {
        std::function<void()> cut;
        std::function<bool()> first_frame_waiting;
        Stage stage = Stage::accepted;
        bool placed = false;
        bool was_cut = false;
    };

public:
    // One held slot, given back when it goes away.
    class Permit {
    public:
        Permit(AnsweringSlots* owner, std::list<Entry>::iterator entry) noexcept : owner_(owner), entry_(entry) {}
        Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), entry_(other.entry_) {}
        Permit& operator=(Permit&&) = delete;
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        ~Permit() {
            if (owner_) owner_->release(entry_);
        }

        void advance(Stage stage) {
            std::lock_guard lock(owner_->mutex_);
            if (entry_->stage < stage) entry_->stage = stage;
        }
        // Moves the connection to a session slot; false when all are held or
        // the connection was cut meanwhile. Asking again changes nothing.
        bool place() {
            std::lock_guard lock(owner_->mutex_);
            if (entry_->placed) return true;
            if (entry_->was_cut || owner_->placed_ >= kSessionSlots) return false;
            entry_->placed = true;
            ++owner_->placed_;
            --owner_->unplaced_;
            return true;
        }

    private:
        AnsweringSlots* owner_;
        std::list<Entry>::iterator entry_;
    };

    // A caller slot for a new connection; `cut` ends that connection from
    // another thread (its blocked reads return), and `first_frame_waiting`,
    // when given, tells whether its caller already sent a whole first frame
    // that its thread has not come to. With every caller slot held, the
    // unplaced connection that has come least far is cut to make room;
    // nothing while cut connections still linger in great numbers.
    std::optional<Permit> take_caller(std::function<void()> cut, std::function<bool()> first_frame_waiting = {}) {
        std::function<void()> victim_cut;
        std::optional<Permit> permit;
        {
            std::lock_guard lock(mutex_);
            if (closed_) return std::nullopt;
            if (unplaced_ >= kCallerSlots) {
                if (lingering_ >= kLingeringCuts) return std::nullopt;
                auto victim = entries_.end();
                for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                    if (it->placed || it->was_cut) continue;
                    if (it->stage == Stage::accepted && it->first_frame_waiting && it->first_frame_waiting())
                        it->stage = Stage::first_frame;
                    if (victim == entries_.end() || it->stage < victim->stage) victim = it;
                }
                if (victim == entries_.end()) return std::nullopt;
                victim->was_cut = true;
                --unplaced_;
                ++lingering_;
                victim_cut = victim->cut;
            }
            entries_.push_back(Entry{std::move(cut), std::move(first_frame_waiting)});
            ++unplaced_;
            permit.emplace(this, std::prev(entries_.end()));
        }
        // Outside the lock: a cut may take a moment, and needs nothing here.
        if (victim_cut) victim_cut();
        return permit;
    }

    // When the logbook closes: every connection, placed or not, is cut, and
    // none is taken after, so the threads that serve them end now and the
    // process can join them before it ends.
    void close(session::Session&) {
        std::vector<std::function<void()>> cuts;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            for (const Entry& entry : entries_)
                if (entry.cut) cuts.push_back(entry.cut);
        }
        for (const auto& cut : cuts) cut();
    }

    // Every slot held, of both kinds, by connections not yet ended.
    std::size_t taken() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    std::size_t placed() const {
        std::lock_guard lock(mutex_);
        return placed_;
    }

private:
    void release(std::list<Entry>::iterator entry) noexcept {
        std::lock_guard lock(mutex_);
        if (entry->placed)
            --placed_;
        else if (entry->was_cut)
            --lingering_;
        else
            --unplaced_;
        entries_.erase(entry);
    }

    mutable std::mutex mutex_;
    // In the order taken, so the first of the lowest stage is the oldest.
    std::list<Entry> entries_;
    std::size_t placed_ = 0;
    std::size_t unplaced_ = 0;
    std::size_t lingering_ = 0;
    bool closed_ = false;
};

}  // namespace korvale::session_network
