#include "sync/delta.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/threads.hpp"
#include "json/json.hpp"
#include "logbooks/apply.hpp"
#include "projection/chain_heads.hpp"
#include "projection/project.hpp"
#include "store/messages.hpp"
#include "store/page_cache.hpp"
#include "store/replicated.hpp"
#include "sync/section_checks.hpp"
#include "sync/session_messages.hpp"

namespace korvale::sync {
namespace {

using store::Table;

const store::IdSet* peer_ids(const store::Inventory& peer, Table table) {
    switch (table) {
        case Table::packs: return &peer.packs;
        case Table::links: return &peer.links;
        case Table::presets: return &peer.presets;
        case Table::settings: return &peer.settings;
        case Table::routes: return &peer.routes;
        case Table::claims: return &peer.claims;
        case Table::peer_claims: return &peer.peer_claims;
        case Table::proofs: return &peer.proofs;
        default: return nullptr;  // grants and revocations always travel whole
    }
}

[[noreturn]] void too_large() { throw Error("synchronization record too large"); }

void check_fork(store::Connection& connection, const store::KnowledgeVector& peer) {
    store::Statement stmt(connection, "SELECT digest FROM nodes WHERE device_id=? AND sequence=?");
    for (const auto& [device, frontier] : peer.devices) {
        const std::string id = device.to_string();
        stmt.reset();
        stmt.bind(1, std::string_view(id));
        stmt.bind(2, static_cast<std::int64_t>(frontier.sequence));
        if (stmt.step() && stmt.text(0) != frontier.hash) throw Error("event chain fork at remote frontier");
    }
}

// The events past the peer's frontiers, and those the peer holds only as
// stubs whose content it wants back, in global event order.
std::deque<std::string> missing_events(store::Connection& connection, const store::Inventory& peer) {
    std::vector<std::pair<std::int64_t, std::string>> found;
    store::Statement stmt(connection, "SELECT digest, ord FROM nodes WHERE device_id=? AND sequence>? AND stub=0");
    for (const auto& [device, frontier] : projection::device_frontiers(connection)) {
        const auto known = peer.events.devices.find(device);
        const std::uint64_t after = known == peer.events.devices.end() ? 0 : known->second.sequence;
        const std::string id = device.to_string();
        stmt.reset();
        stmt.bind(1, std::string_view(id));
        stmt.bind(2, static_cast<std::int64_t>(after));
        while (stmt.step()) found.emplace_back(stmt.integer(1), stmt.text(0));
    }
    store::Statement held(connection, "SELECT ord FROM nodes WHERE digest=? AND stub=0");
    for (const std::string& digest : peer.stubs) {
        held.reset();
        held.bind(1, std::string_view(digest));
        if (held.step()) found.emplace_back(held.integer(0), digest);
    }
    std::sort(found.begin(), found.end());
    // A stub lies within the peer's frontier, but a peer may say otherwise.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::deque<std::string> events;
    for (auto& [ord, digest] : found) events.push_back(std::move(digest));
    return events;
}

}  // namespace

DeltaPlan plan_delta(store::Connection& connection, const store::Inventory& peer) {
    store::check_knowledge_vector(peer.events);
    check_fork(connection, peer.events);
    DeltaPlan plan;
    for (const Table table : kDeltaTables) {
        const store::IdSet* theirs = peer_ids(peer, table);
        for (auto& id : store::list_table_ids(connection, table))
            if (!theirs || !theirs->contains(id)) plan.records.emplace_back(table, std::move(id));
    }
    plan.events = missing_events(connection, peer);
    return plan;
}

namespace {

// The sections of a delta, the events' and each record table's, with the
// text of each so far: the records' stored texts, comma-separated.
class DeltaSections {
public:
    std::string& of(Table table) {
        if (table == Table::events) return sections_[0];
        const auto* at = std::find(std::begin(kDeltaTables), std::end(kDeltaTables), table);
        if (at == std::end(kDeltaTables)) throw Error("not a replicated table");
        return sections_[1 + static_cast<std::size_t>(at - std::begin(kDeltaTables))];
    }

    // The whole message: an empty delta as the message writer lays it out,
    // with each section's records spliced into its brackets.
    std::string message(bool more) const {
        const std::string skeleton = serialize_message(Message(Delta{{}, more}));
        std::vector<std::pair<std::size_t, const std::string*>> cuts;
        std::size_t size = skeleton.size();
        for (std::size_t i = 0; i < std::size(sections_); ++i) {
            if (sections_[i].empty()) continue;
            const Table table = i == 0 ? Table::events : kDeltaTables[i - 1];
            const std::string key = fmt::format("\"{}\":[", store::table_name(table));
            const std::size_t at = skeleton.find(key);
            if (at == std::string::npos) throw Error("delta section missing from the message layout");
            cuts.emplace_back(at + key.size(), &sections_[i]);
            size += sections_[i].size();
        }
        std::sort(cuts.begin(), cuts.end());
        std::string out;
        out.reserve(size);
        std::size_t from = 0;
        for (const auto& [at, records] : cuts) {
            out.append(skeleton, from, at - from);
            out += *records;
            from = at;
        }
        out.append(skeleton, from);
        return out;
    }

private:
    std::string sections_[1 + std::size(kDeltaTables)];
};

}  // namespace

// A record travels as it is stored (its canonical text: the same members in
// another order than the message writer's), neither read into its type nor
// written again on its way out; the peer reads members by name and checks
// every record it receives.
DeltaText build_sync_delta(DeltaPlan& plan, store::Connection& connection) {
    std::size_t total = serialize_message(Message(Delta{})).size();
    DeltaSections sections;
    // The message's rows read in one transaction: no lock taken and let go
    // per row, and a single statement for the events that make up most.
    std::optional<store::Transaction> reading;
    if (!connection.in_transaction()) reading.emplace(connection, store::Transaction::Kind::deferred);
    store::Statement event_row(connection, "SELECT json FROM events WHERE id=?");
    bool any = false, more = false;
    while (!plan.records.empty() || !plan.events.empty()) {
        const bool from_records = !plan.records.empty();
        const Table table = from_records ? plan.records.front().first : Table::events;
        const std::string& id = from_records ? plan.records.front().second : plan.events.front();
        std::optional<std::string> text;
        if (from_records) {
            text = store::load_json_text_by_id(connection, table, id);
        } else {
            event_row.reset();
            event_row.bind(1, std::string_view(id));
            if (event_row.step()) text = event_row.text(0);
        }
        if (!text) throw Error("Query returned no rows");
        if (text->size() > kDeltaHardLimit) too_large();
        std::string& section = sections.of(table);
        const std::size_t next = total + text->size() + (section.empty() ? 0 : 1);
        if (any && next > kDeltaSoftLimit) {
            more = true;
            break;
        }
        if (next > kDeltaHardLimit) too_large();
        total = next;
        if (!section.empty()) section += ',';
        section += *text;
        any = true;
        if (from_records)
            plan.records.pop_front();
        else
            plan.events.pop_front();
    }
    event_row.reset();
    if (reading) reading->commit();
    return {sections.message(more), more};
}

void send_deltas(network::NoiseSession& session, store::Store& store, const store::Inventory& peer) {
    DeltaPlan plan = plan_delta(store.connection, peer);
    for (bool more = true; more;) {
        const DeltaText delta = build_sync_delta(plan, store.connection);
        more = delta.more;
        network::write_message_text(session, delta.text);
        network::extend_session_deadline(session);
    }
}

namespace {

// Workers for the reader's checks: as many as the cores this process may
// run on, less one that the store's writer keeps for itself (more threads
// than cores would only take turns with the writer, which sets the pace).
store::Parallelism reader_workers() {
    store::Parallelism workers;
    workers.threads = std::max(1u, usable_cores() - 1);
    return workers;
}

// The events of one delta, prepared for the projection a chunk at a time
// by whichever thread takes the next chunk. A failure stays at its event,
// to be thrown in event order once all are done.
class Preparation {
public:
    Preparation(std::vector<store::SignedEvent> events, const store::ReadyKeys& keys)
        : events_(std::move(events)),
          batch_(events_.size()),
          failures_(events_.size()),
          keys_(keys),
          chunks_((events_.size() + kChunk - 1) / kChunk) {}

    // These three under the reader's lock.
    bool claimable() const { return next_ < chunks_; }
    std::size_t claim() { return next_++; }
    bool complete() const { return done_ == chunks_; }
    void finished() { ++done_; }

    // Outside the lock, on a chunk this thread claimed.
    void prepare(std::size_t chunk) noexcept {
        const std::size_t end = std::min(events_.size(), (chunk + 1) * kChunk);
        for (std::size_t i = chunk * kChunk; i < end; ++i) {
            try {
                projection::PreparedEvent prepared = projection::prepare_event(events_[i], &keys_);
                batch_[i] = projection::batch_event(std::move(events_[i]), std::move(prepared));
            } catch (...) {
                failures_[i] = store::job_failure();
            }
        }
    }

    // Once complete, by the one thread that took it off the queue: the
    // events are already in their batch, so that the store's writer spends
    // nothing on them here.
    std::vector<projection::BatchEvent> take() {
        for (const std::exception_ptr& failure : failures_)
            if (failure) std::rethrow_exception(failure);
        return std::move(batch_);
    }

private:
    // About a few dozen milliseconds of signature checks: short enough that
    // the writer, which helps while it would wait, is soon back to storing.
    static constexpr std::size_t kChunk = 256;

    std::vector<store::SignedEvent> events_;  // each moved to its batch entry once prepared
    std::vector<projection::BatchEvent> batch_;
    std::vector<std::exception_ptr> failures_;
    const store::ReadyKeys& keys_;
    const std::size_t chunks_;
    std::size_t next_ = 0, done_ = 0;
};

// A message read, and the events of a delta prepared for the projection.
struct ReadDelta {
    Message message;
    std::vector<projection::BatchEvent> events;
};

// The peer's messages read and parsed on a thread of their own, up to the
// delta with `more` false or the first failure, while the store applies the
// ones before. Each delta's events are digested and their signatures
// checked under the keys the store granted when the reading began, a chunk
// at a time, by the reading thread, by helpers on the other cores but one,
// and by the store's writer whenever it would otherwise wait for the next
// delta: the checks overlap the writing and no core stands idle between
// them. The session is the reading thread's alone until it is joined.
class DeltaReader {
public:
    DeltaReader(network::NoiseSession& session, store::ReadyKeys keys) : keys_(std::move(keys)) {
        try {
            threads_.push_back(spawn_named("sync-read", [this, &session] { run(&session); }));
            for (unsigned i = 1; i < reader_workers().threads; ++i)
                threads_.push_back(spawn_named("sync-check", [this] { run(nullptr); }));
        } catch (...) {
            stop();
            throw;
        }
    }
    ~DeltaReader() { stop(); }
    DeltaReader(const DeltaReader&) = delete;
    DeltaReader& operator=(const DeltaReader&) = delete;

    // Whether next() would return at once, helping with the next delta's
    // checks for up to about `patience` meanwhile.
    bool ready(std::chrono::milliseconds patience) {
        const auto until = std::chrono::steady_clock::now() + patience;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (front_ready()) return true;
            if (!help_front(lock) && changed_.wait_until(lock, until) == std::cv_status::timeout) return front_ready();
            if (std::chrono::steady_clock::now() >= until) return front_ready();
        }
    }
    // The next message; the reader's failure once the messages read before
    // it are taken.
    ReadDelta next() {
        std::unique_lock lock(mutex_);
        while (!front_ready())
            if (!help_front(lock)) changed_.wait(lock);
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();
        if (entry.failure) std::rethrow_exception(entry.failure);
        ReadDelta read{std::move(entry.message), {}};
        if (entry.events) read.events = entry.events->take();
        return read;
    }

    // Reads and drops the peer's deltas up to its last, so that its writes
    // end and what this side says next reaches it instead of a reset
    // connection. Any failure ends it quietly.
    void drain() noexcept {
        try {
            for (;;) {
                const ReadDelta read = next();
                const auto* delta = std::get_if<Delta>(&read.message);
                if (!delta || !delta->more) return;
            }
        } catch (...) {
        }
    }

private:
    // Two deltas read ahead at most: enough to keep the store busy.
    static constexpr std::size_t kAhead = 2;

    struct Entry {
        Message message;
        std::unique_ptr<Preparation> events;  // a delta's
        std::exception_ptr failure;
    };

    void stop() noexcept {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    bool front_ready() const {
        return !queue_.empty() && (!queue_.front().events || queue_.front().events->complete());
    }

    // Prepares one chunk of `preparation` outside the lock; false when it
    // has none left to take.
    bool help(std::unique_lock<std::mutex>& lock, Preparation& preparation) {
        if (!preparation.claimable()) return false;
        const std::size_t chunk = preparation.claim();
        lock.unlock();
        preparation.prepare(chunk);
        lock.lock();
        preparation.finished();
        if (preparation.complete()) changed_.notify_all();
        return true;
    }
    bool help_front(std::unique_lock<std::mutex>& lock) {
        return !queue_.empty() && queue_.front().events && help(lock, *queue_.front().events);
    }
    // A chunk of the oldest delta that still has one.
    bool help_any(std::unique_lock<std::mutex>& lock) {
        for (Entry& entry : queue_)
            if (entry.events && help(lock, *entry.events)) return true;
        return false;
    }

    // The reading thread (with the session) reads whenever there is room
    // ahead and checks otherwise; the helpers only check. Each ends once
    // the last message is read and no chunk is left to take.
    void run(network::NoiseSession* session) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stop_) return;
            if (session && !read_all_ && queue_.size() < kAhead) {
                lock.unlock();
                auto [entry, last] = read(*session);
                lock.lock();
                queue_.push_back(std::move(entry));
                read_all_ = last;
                changed_.notify_all();
                continue;
            }
            if (help_any(lock)) continue;
            if (read_all_) return;
            changed_.wait(lock);
        }
    }

    // The next message, and whether it is the last to read: the last
    // delta, anything that is not a delta, a failure.
    std::pair<Entry, bool> read(network::NoiseSession& session) {
        Entry entry;
        bool last = true;
        try {
            entry.message = read_message(session);
            network::extend_session_deadline(session);
            if (auto* delta = std::get_if<Delta>(&entry.message)) {
                last = !delta->more;
                entry.events = std::make_unique<Preparation>(std::move(delta->bundle.events), keys_);
                delta->bundle.events.clear();
            }
        } catch (...) {
            entry.failure = std::current_exception();
        }
        return {std::move(entry), last};
    }

    const store::ReadyKeys keys_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> queue_;
    bool read_all_ = false;
    bool stop_ = false;
    std::vector<std::thread> threads_;  // last: start once the rest is built
};

// Deltas that arrive back to back share one transaction, each inside a
// savepoint of its own, so that a large sync does not pay a commit (and
// the checkpoint that follows one) per delta. The transaction is committed
// before waiting on the peer and once it has been open for kHoldFor, so
// that other writers of the store wait for it briefly at most.
class DeltaGroup {
public:
    explicit DeltaGroup(store::Store& store) : store_(store) {}

    // Stores one delta whole, or nothing of it and throws.
    std::vector<store::SignedEvent> apply(store::Bundle bundle, std::vector<projection::BatchEvent> prepared) {
        if (!transaction_) {
            transaction_.emplace(store_.connection, store::Transaction::Kind::immediate);
            opened_ = std::chrono::steady_clock::now();
        }
        store::Savepoint savepoint(store_.connection);
        logbooks::AppliedBundle applied = logbooks::apply_prepared_in_transaction(
            store_, std::move(bundle), std::move(prepared), peer_record_checks());
        savepoint.release();
        checkpoint_ |= applied.checkpoint;
        return std::move(applied.pending);
    }

    bool held_long() const { return transaction_ && std::chrono::steady_clock::now() - opened_ >= kHoldFor; }

    void commit() {
        if (!transaction_) return;
        try {
            transaction_->commit();
        } catch (...) {
            transaction_.reset();
            checkpoint_ = false;
            throw;
        }
        transaction_.reset();
        if (std::exchange(checkpoint_, false)) logbooks::checkpoint_applied(store_.connection);
    }

    // After a failure: what was applied before it stays.
    void keep_applied() noexcept {
        if (!transaction_ || !store_.connection.in_transaction()) return;
        try {
            commit();
            store::sync_write_ahead_log(store_.connection);
        } catch (const Error& error) {
            std::fprintf(stderr, "korvale: keeping the deltas applied before a failure: %s\n",
                         error.full_text().c_str());
        }
    }

private:
    static constexpr std::chrono::milliseconds kHoldFor{1000};

    store::Store& store_;
    std::optional<store::Transaction> transaction_;
    std::chrono::steady_clock::time_point opened_;
    bool checkpoint_ = false;
};

}  // namespace

// How long the store's transaction stays open while the next delta is
// still being read and checked: a peer that is merely busy costs no commit
// (each one a sync to disk), a peer that is slow holds other writers back
// only this long.
constexpr std::chrono::milliseconds kReaderPatience{100};

// Write-ahead log pages past which a commit during a receive checkpoints
// (the connection's own is 1000). A first sync's commits, a second apart,
// each rewrite much the same index pages with random keys; checkpointed
// after every commit, each copy of them went to the database file and was
// synced there, one per commit. The connection's own bound returns once
// the deltas are stored, and its next commit checkpoints what is left.
constexpr std::int64_t kReceiveCheckpointPages = 32768;

// The commits of a receive write the log without waiting for the disk:
// each waited for its sync, on a busy disk up to a second, while the
// store's writer sets the pace of the whole receive. The log stays
// consistent after a power cut (it is synced before each checkpoint, the
// database after it); at worst the deltas since the last sync are gone,
// and the next sync sends them again. The log is synced once the deltas
// are stored, so that they are durable before this side's state hash goes
// to the peer.
constexpr std::int64_t kUnsyncedCommits = 1;  // synchronous=NORMAL

void receive_deltas(network::NoiseSession& session, store::Store& store) {
    const store::LargePageCache cache(store.connection);
    const store::PragmaWhile checkpoints(store.connection, "wal_autocheckpoint", kReceiveCheckpointPages);
    const store::PragmaWhile unsynced(store.connection, "synchronous", kUnsyncedCommits);
    std::vector<store::SignedEvent> pending;
    DeltaGroup group(store);
    {
        DeltaReader reader(session, projection::granted_keys(store.connection));
        bool last_read = false;  // the peer has nothing more to send
        try {
            for (;;) {
                if (!reader.ready(kReaderPatience)) group.commit();
                ReadDelta read = reader.next();
                auto* delta = std::get_if<Delta>(&read.message);
                last_read = !delta || !delta->more;
                if (!delta) throw Error("expected peer delta");
                // Events left waiting go first, as the bundle's own.
                delta->bundle.events = std::move(pending);
                pending = group.apply(std::move(delta->bundle), std::move(read.events));
                if (!delta->more) break;
                if (group.held_long()) group.commit();
            }
        } catch (const Error& e) {
            group.keep_applied();
            // A full disk is refused in words the peer can show; it must
            // first be done writing.
            if (!last_read && e.carries(store::kFullDisk)) reader.drain();
            throw;
        } catch (...) {
            group.keep_applied();
            throw;
        }
    }
    group.commit();
    store::sync_write_ahead_log(store.connection);
    if (!pending.empty()) throw Error("missing previous event; retry complete sync");
}

}  // namespace korvale::sync
