/*
 * Lets a test steer the discovery worker and watch it from another thread. Each fake keeps one
 * State under a mutex: the test sets inputs through change, the worker's calls record their
 * effects in the same State, and both wake whoever is in wait. The responder's state is shared
 * with the advertisements it hands out, so their end is recorded there too. Functions passed to
 * change or wait run with the mutex held and must not call back into the same fake, which would
 * deadlock.
 */
#pragma once
// A logbook session as the discovery worker sees it, kept in memory, and a
// multicast DNS responder that only counts what it is asked to do. Tests
// wait on either for what they assert.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "discovery/loop.hpp"

namespace korvale::discovery::testing {

// Waits up to a minute for pred, which runs under mutex; whether it held.
template <class Pred>
bool wait_for(std::mutex& mutex, std::condition_variable& changed, Pred pred) {
    // The predicate is tested before the first sleep, so a change made before the call is not
    // missed. After a minute without success the result is false, and the test fails instead of
    // hanging.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::minutes(1), pred);
}

class FakeHost final : public DiscoveryHost {
public:
    struct State {
        std::optional<std::uint16_t> port;  // advertising allowed with this port
        std::optional<std::string> lan_address;
        bool status = true;  // the discovery status is present
        std::optional<std::string> announced;
        std::optional<std::int64_t> last_seen;
        std::optional<std::string> network_error;
        std::vector<bool> reports;  // report_pairing_advertisement calls
        const Message* dropped_with = nullptr;
        bool dropped = false;
        int iterations = 0;  // advertised_port calls: one per loop iteration or probe
        int notifications = 0;
        bool other_logbook_open = false;  // hand_over takes every datagram
        std::vector<Uuid> handed_over;
    };

    template <class F>
    void change(F&& f) {
        {
            // The inner block releases the mutex before the notification, so a woken waiter does
            // not run straight into a held lock.
            std::lock_guard lock(mutex_);
            f(state_);
        }
        changed_.notify_all();
    }
    template <class Pred>
    bool wait(Pred pred) {
        return wait_for(mutex_, changed_, [&] { return pred(state_); });
    }
    // Returns a copy taken under the lock. Two calls may show two different moments, so values
    // that belong together should come from one copy or one wait.
    State state() {
        std::lock_guard lock(mutex_);
        return state_;
    }

    std::optional<std::uint16_t> advertised_port() override {
        std::optional<std::uint16_t> port;
        change([&](State& s) {
            ++s.iterations;
            port = s.port;
        });
        return port;
    }
    std::optional<std::string> lan_address() override { return state().lan_address; }
    bool set_announced(const std::optional<std::string>& address) override {
        bool changed = false;
        change([&](State& s) {
            changed = s.status && s.announced != address;
            if (s.status) s.announced = address;
        });
        return changed;
    }
    bool set_last_seen(std::int64_t seconds) override {
        bool changed = false;
        change([&](State& s) {
            changed = s.status && s.last_seen != seconds;
            if (s.status) s.last_seen = seconds;
        });
        return changed;
    }
    // Hiding a message clears the error only if that message is the one standing; another stays
    // and the result is false. Showing the same text twice also gives false the second time.
    bool show_network_message(const Message& message, bool shown) override {
        bool changed = false;
        change([&](State& s) {
            const auto before = s.network_error;
            if (shown)
                s.network_error = tr(message);
            else if (s.network_error == tr(message))
                s.network_error.reset();
            changed = before != s.network_error;
        });
        return changed;
    }
    void report_pairing_advertisement(bool failed) override {
        change([&](State& s) { s.reports.push_back(failed); });
    }
    // From here on set_announced and set_last_seen change nothing, so their last values stay
    // readable. The pointer is kept as given, null meaning that no message was passed.
    void drop_status(const Message* message) override {
        change([&](State& s) {
            s.status = false;
            s.dropped = true;
            s.dropped_with = message;
        });
    }
    void notify_changed() override {
        change([](State& s) { ++s.notifications; });
    }
    std::vector<std::string> announce_others(std::string_view, std::int64_t) override { return {}; }
    bool hand_over(const Uuid& collection, ByteView) override {
        bool taken = false;
        change([&](State& s) {
            taken = s.other_logbook_open;
            if (taken) s.handed_over.push_back(collection);
        });
        return taken;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_;
};

class FakeResponder final : public PairingResponder {
public:
    struct State {
        int registered = 0;
        int withdrawn = 0;
        bool refuse = false;         // registrations throw
        bool fail_standing = false;  // the standing advertisement reports an error
        std::string name;
        std::uint16_t port = 0;
    };

    std::unique_ptr<PairingAdvertisement> register_pairing_service(const Uuid&, std::string_view name,
                                                                   std::uint16_t port) override {
        std::lock_guard lock(shared_->mutex);
        // Thrown before the count, so registered holds successes only.
        if (shared_->state.refuse) throw Error("responder unavailable");
        ++shared_->state.registered;
        shared_->state.name = std::string(name);
        shared_->state.port = port;
        shared_->changed.notify_all();
        return std::make_unique<Advertisement>(shared_);
    }
    template <class F>
    void change(F&& f) {
        std::lock_guard lock(shared_->mutex);
        f(shared_->state);
        shared_->changed.notify_all();
    }
    template <class Pred>
    bool wait(Pred pred) {
        return wait_for(shared_->mutex, shared_->changed, [&] { return pred(shared_->state); });
    }
    State state() {
        std::lock_guard lock(shared_->mutex);
        return shared_->state;
    }

private:
    // Held by shared_ptr so that an advertisement that outlives its responder can still record its
    // withdrawal.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        State state;
    };
    class Advertisement final : public PairingAdvertisement {
    public:
        explicit Advertisement(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        // Destroying the advertisement is what withdraws it, so registered minus withdrawn is the
        // number still standing.
        ~Advertisement() override {
            std::lock_guard lock(shared_->mutex);
            ++shared_->state.withdrawn;
            shared_->changed.notify_all();
        }
        // Reads and clears the flag in one step, so one failure set by a test is reported once.
        bool drain_failed() override {
            std::lock_guard lock(shared_->mutex);
            return std::exchange(shared_->state.fail_standing, false);
        }

    private:
        std::shared_ptr<Shared> shared_;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace korvale::discovery::testing
