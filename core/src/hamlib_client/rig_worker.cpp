/*
 * Keeps a status record in step with a radio from a background thread and can carry its changes
 * into the stored operating context. Starting checks the address, resets the status and hands the
 * thread its body, whose outer loop connects and whose inner loop polls until a read fails or the
 * stop flag is set. Each reading is checked against the program's own sends, when those are given,
 * before it reaches the status. Only a reading that differs from the last accepted one goes on to
 * the follow callback.
 */
#include "hamlib_client/rig_worker.hpp"

#include "base/text.hpp"
#include "base/time.hpp"
#include "hamlib_client/messages.hpp"
#include "model/bands.hpp"
#include "store/presets.hpp"

namespace korvale::hamlib_client {
namespace {

struct RigThread {
    std::string host;
    std::uint16_t port;
    Guarded<rig::Status>* status;
    RigContext context;
    // Shared with the handle's stop_flag, so setting it there ends both loops in run().
    std::shared_ptr<std::atomic<bool>> stop;

    void notify() const {
        if (context.notify) context.notify();
    }
    // Notifies only on a change: a daemon that stays down with the same error text is retried
    // without a notification each time.
    void publish(const Error& e, bool connected) const {
        if (set_rig_connection_state(*status, e.full_text(), connected)) notify();
    }
    template <class F>
    void update(F&& f) const {
        try {
            status->with(std::forward<F>(f));
        } catch (const Error&) {
            // a poisoned status is left as it is
        }
    }

    void run() {
        const std::atomic<bool>& stopped = *stop;
        // The last accepted reading. A failed read clears it, so the first reading after a
        // reconnect counts as new and is followed again.
        std::optional<RigReading> previous;
        while (!stopped.load()) {
            std::optional<HamlibConnection> connection;
            RigCapabilities caps;
            bool vfo_mode = false;
            try {
                RigSession session = open_rig_session(host, port);
                connection.emplace(std::move(session.connection));
                caps = session.caps;
                vfo_mode = session.vfo_mode;
            } catch (const Error& e) {
                publish(e, false);
                wait_unless_stopped(stopped, context.reconnect_pause);
                continue;
            }
            const bool poll_split = caps.any();
            for (std::uint64_t poll = 0; !stopped.load(); ++poll) {
                RigReading reading;
                std::optional<SplitReading> split;
                // Taken before the first query, so that a send begun while the queries run shows
                // up as an overlap in current().
                const RigSends::Mark mark = context.sends ? context.sends->mark() : RigSends::Mark{};
                try {
                    reading = read_rig_frequency_mode(*connection, vfo_mode);
                    // Polls 0, 3, 6 and so on, counted afresh for each connection. On the others
                    // split stays empty and the status keeps its earlier split values.
                    if (poll % 3 == 0 && poll_split)
                        split = read_rig_split(*connection, caps, reading.frequency_hz, vfo_mode);
                } catch (const Error& e) {
                    publish(e, false);
                    previous.reset();
                    wait_unless_stopped(stopped, context.reconnect_pause);
                    break;
                }
                // Gathers the reasons to notify. This call also clears an error left by an earlier
                // poll, which counts as a change.
                bool shown = set_rig_connection_state(*status, std::nullopt, true);
                if (context.sends && !context.sends->current(mark, reading)) {
                    // Shown, it would take back what was just sent; the next
                    // poll tells.
                    if (shown) notify();
                    wait_unless_stopped(stopped, context.poll_interval);
                    // previous stays untouched here, so the next accepted reading is still
                    // compared with the last accepted one.
                    continue;
                }
                const std::int64_t now = system_clock().now().seconds;
                update([&](rig::Status& s) {
                    if (split) {
                        if (s.split_tx_hz != split->split_tx_hz || s.split != split->split) shown = true;
                        s.split = split->split;
                        s.split_tx_hz = split->split_tx_hz;
                    }
                    s.frequency_hz = reading.frequency_hz;
                    s.rig_mode = reading.mode;
                    s.read_at = now;
                });
                if (previous && *previous == reading) {
                    if (shown) notify();
                } else {
                    bool followed = false;
                    try {
                        followed = context.follow ? context.follow(previous, reading) : false;
                    } catch (const Error& e) {
                        followed = set_rig_connection_state(*status, e.full_text(), true);
                    }
                    previous = reading;
                    if (shown || followed) notify();
                }
                wait_unless_stopped(stopped, context.poll_interval);
            }
        }
        // An ended worker leaves no stale frequency or error behind.
        update([](rig::Status& s) { s = rig::Status{}; });
    }
};

}  // namespace

bool set_rig_connection_state(Guarded<rig::Status>& status, std::optional<std::string> error, bool connected) {
    try {
        return status.with([&](rig::Status& s) {
            // Compared before the assignments below, since error is moved from.
            const bool changed = s.connected != connected || s.error != error;
            s.connected = connected;
            s.error = std::move(error);
            return changed;
        });
    } catch (const Error&) {
        return false;
    }
}

WorkerHandle start_rig_poll(std::string_view host_in, std::uint16_t port, Guarded<rig::Status>& status,
                            RigContext context) {
    const std::string host(text::trim(host_in));
    if (host.empty() || port == 0) throw Error(tr(msg::kRigAddress));
    WorkerHandle handle;
    // Done before the thread starts, so this reset cannot wipe out anything the worker publishes.
    try {
        status.with([&](rig::Status& s) {
            s = rig::Status{};
            s.address = host + ":" + std::to_string(port);
            s.polling = true;
        });
    } catch (const Error&) {
    }
    // The thread's lambda holds this shared body, which keeps it alive for as long as run() needs
    // it.
    auto body = std::make_shared<RigThread>(RigThread{host, port, &status, std::move(context), handle.stop_flag});
    handle.thread = spawn_named("korvale-rig", [body] { body->run(); });
    return handle;
}

bool follow_rig_into_operating(store::Store& store, const std::optional<RigReading>& previous,
                               const RigReading& current) {
    // One transaction: an operator's edit saved between reading and writing
    // back would otherwise be undone by this older copy.
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    const model::Operating loaded = store::load_operating(store.connection);
    model::Operating next = loaded;
    // Compared with the radio's previous reading, not with the stored context: an operator's own
    // frequency stays until the radio itself moves.
    if (!previous || previous->frequency_hz != current.frequency_hz) {
        next.frequency_hz = current.frequency_hz;
        // A frequency outside the known bands leaves the old band in place.
        if (const auto band = model::band_for_frequency(current.frequency_hz)) next.band = std::string(*band);
    }
    if (!previous || previous->mode != current.mode) {
        if (auto mapped = logbook_mode_for(current.mode)) {
            // Digital modes are commonly sent through a radio set to SSB, so an SSB reading does
            // not replace a logbook mode of the DATA group. Any other mapped mode does.
            const bool keep = mapped->first == "SSB" && model::mode_group_of(next.mode) == "DATA";
            if (!keep) {
                next.mode = std::move(mapped->first);
                next.submode = std::move(mapped->second);
            }
        }
    }
    if (next == loaded) return false;
    store::save_operating(store.connection, std::move(next));
    tx.commit();
    return true;
}

}  // namespace korvale::hamlib_client
