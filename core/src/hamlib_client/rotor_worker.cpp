/*
 * Follows the rotator on its own thread with two nested loops: the outer one connects and the
 * inner one reads positions until a read fails or the stop flag is set. Both loops report through
 * the shared status, which the code that starts turns writes as well, so the target and the
 * commanded azimuth are looked at afresh under its guard at each reading. start_rotor_poll fills
 * the status before the thread exists, and the thread blanks it as its last step.
 */
#include "hamlib_client/rotor_worker.hpp"

#include <cmath>

#include "base/text.hpp"
#include "hamlib_client/messages.hpp"
#include "hamlib_client/rotor_client.hpp"

namespace korvale::hamlib_client {
namespace {

// A turn that has not moved the rotator this long is over.
constexpr std::chrono::seconds kStillFor{10};

struct RotorThread {
    std::string host;
    std::uint16_t port;
    // Borrowed, so the status has to live until the thread has been joined.
    Guarded<rotor::Status>* status;
    RotorContext context;
    // The same flag as in the handle, shared so that it stays valid when the handle is moved.
    std::shared_ptr<std::atomic<bool>> stop;

    void notify() const {
        if (context.notify) context.notify();
    }
    void run() {
        const std::atomic<bool>& stopped = *stop;
        while (!stopped.load()) {
            std::optional<HamlibConnection> connection;
            try {
                connection.emplace(connect_rotctld(host, port));
            } catch (const Error& e) {
                if (set_rotor_connection_state(*status, e.full_text(), false)) notify();
                // Waits in short slices, so a stop does not have to sit out the whole reconnect
                // pause.
                wait_unless_stopped(stopped, context.reconnect_pause);
                continue;
            }
            // Until the limits are known the status says why, and the query
            // is repeated after each reconnect pause.
            std::optional<std::string> limits_unknown;
            auto ask_limits_at = std::chrono::steady_clock::now();
            auto learn_limits = [&] {
                std::optional<RotorIdentity> identity;
                try {
                    identity = read_known_rotor_limits(host, port);
                    limits_unknown.reset();
                } catch (const Error& e) {
                    limits_unknown = e.full_text();
                }
                // Counted from the end of the query, so a slow one is not repeated at once.
                ask_limits_at = std::chrono::steady_clock::now() + context.reconnect_pause;
                try {
                    status->with([&](rotor::Status& s) {
                        // A failed query clears the model and both limits together, so no old
                        // range stays beside the new error. The limits are dereferenced unchecked
                        // because read_known_rotor_limits throws when there are none.
                        s.model = identity ? std::optional(identity->name) : std::nullopt;
                        s.min_az = identity ? std::optional(identity->limits->first) : std::nullopt;
                        s.max_az = identity ? std::optional(identity->limits->second) : std::nullopt;
                    });
                } catch (const Error&) {
                }
            };
            learn_limits();
            auto moved_at = std::chrono::steady_clock::now();
            std::optional<double> remembered;
            while (!stopped.load()) {
                if (limits_unknown && std::chrono::steady_clock::now() >= ask_limits_at) learn_limits();
                RotorPosition p;
                try {
                    p = read_rotor_position(*connection);
                } catch (const Error& e) {
                    if (set_rotor_connection_state(*status, e.full_text(), false)) notify();
                    wait_unless_stopped(stopped, context.reconnect_pause);
                    break;
                }
                // Connected and an error can hold together: positions are read while the limits
                // are still unknown.
                bool changed = set_rotor_connection_state(*status, limits_unknown, true);
                try {
                    status->with([&](rotor::Status& s) {
                        // An unanswered turn is followed from the first
                        // reading on, as if it had just been sent.
                        if (s.unanswered_turn) {
                            s.target = s.unanswered_turn->target;
                            s.commanded_azimuth = s.unanswered_turn->commanded_azimuth;
                            s.unanswered_turn.reset();
                            changed = true;
                        }
                        const double az = reduce_bearing(p.azimuth);
                        bool still = false;
                        if (s.azimuth) {
                            // The shorter way round the circle from the previous reading: from
                            // 359.8 to 0.1 gives d = 359.7, so the difference is 0.3 and the
                            // rotator counts as still. A changed command counts as movement, which
                            // gives a new turn its full time.
                            const double d = reduce_bearing(*s.azimuth - az);
                            still = std::min(d, 360 - d) < 0.5 && s.commanded_azimuth == remembered;
                        }
                        const auto now = std::chrono::steady_clock::now();
                        if (!still) {
                            moved_at = now;
                            remembered = s.commanded_azimuth;
                        }
                        // Only a change in whole degrees is worth a notification: 120.2 to 120.4
                        // is silent, 120.4 to 120.6 is not.
                        if (!s.azimuth || std::round(*s.azimuth) != std::round(az)) changed = true;
                        s.azimuth = az;
                        s.elevation = p.elevation;
                        // Compares the azimuth as read, not reduced, because the command may lie
                        // beyond 360: for 370 a reading of 368 has arrived, while 10 is still a
                        // full circle away.
                        const bool arrived = s.commanded_azimuth && std::abs(*s.commanded_azimuth - p.azimuth) <= 3;
                        // The cast drops fractions: 9.9 s counts as 9 and the turn goes on, from
                        // 10 s it is over.
                        const bool stuck = std::chrono::duration_cast<std::chrono::seconds>(now - moved_at).count() > 9;
                        if (s.target && (arrived || stuck)) {
                            s.target.reset();
                            s.commanded_azimuth.reset();
                            changed = true;
                        }
                    });
                } catch (const Error&) {
                }
                if (changed) notify();
                wait_unless_stopped(stopped, context.poll_interval);
            }
        }
        try {
            status->with([](rotor::Status& s) { s = rotor::Status{}; });
        } catch (const Error&) {
        }
    }
};

}  // namespace

// A worker still running on the same status must be stopped first, since its end would blank what
// is set here. A missing host or port throws before the status is touched.
WorkerHandle start_rotor_poll(const model::rotor::Preferences& preferences, Guarded<rotor::Status>& status,
                              RotorContext context) {
    const std::string host(text::trim(preferences.host));
    if (host.empty() || preferences.port == 0) throw Error(tr(msg::kRotorAddress));
    WorkerHandle handle;
    try {
        // Done before the thread starts, otherwise it could overwrite the first results.
        status.with([&](rotor::Status& s) {
            s = rotor::Status{};
            s.address = host + ":" + std::to_string(preferences.port);
            s.polling = true;
        });
    } catch (const Error&) {
    }
    auto body = std::make_shared<RotorThread>(
        RotorThread{host, preferences.port, &status, std::move(context), handle.stop_flag});
    handle.thread = spawn_named("korvale-rotor", [body] { body->run(); });
    return handle;
}

}  // namespace korvale::hamlib_client
