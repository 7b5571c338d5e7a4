/*
 * Writes changes to many contacts in one transaction each, so a failing entry undoes its whole
 * batch. Corrections and service confirmations are signed into the writer's queue entry by entry
 * and projected together at the end, which means that every entry is judged against the state
 * before the batch. Imports are too large for that: a worker signs contacts in chunks while the
 * calling thread projects the chunk before, and the two meet at a slot guarded by a mutex. The
 * import of a list is turned into a stream and takes the same path.
 */
#include "logbooks/batches.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/error.hpp"
#include "base/memory.hpp"
#include "base/threads.hpp"
#include "logbooks/events.hpp"
#include "projection/confirmations.hpp"
#include "store/page_cache.hpp"
#include "store/replicated.hpp"

namespace korvale::logbooks {
namespace {

// Contacts between two progress reports. A batch of 600 reports 0, 256 and 512 on the way and 600
// at the end.
constexpr std::size_t kProgressEvery = 256;

// COUNT yields exactly one row even for an empty table, so a single step is enough before reading
// it.
std::uint64_t node_count(store::Connection& connection) {
    store::Statement s(connection, "SELECT COUNT(*) FROM nodes");
    s.step();
    return s.count(0);
}

// A log that ends exactly at the limit is still accepted; only going beyond it throws.
void check_room(std::uint64_t nodes, std::size_t more) {
    if (nodes + more > static_cast<std::uint64_t>(store::kCollectionEventLimit))
        throw Error("the log cannot hold that many events");
}

void report(const store::ProgressFn& progress, std::size_t done, std::size_t total) {
    if (progress) progress("sign", done, total);
}

// The frame both progress-reporting batches share: authorize, begin, test
// the room before and after signing, project the queue and commit.
template <class Entries, class Each>
void run_batch(store::Store& store, Entries& entries, const store::ProgressFn& progress, const Clock& clock,
               Each&& each) {
    EventWrite write(store, clock);
    store::Connection& connection = write.connection();
    // Counted once, before signing. Queued events are not in the table until they are projected,
    // so the same number serves both room tests.
    const std::uint64_t nodes = node_count(connection);
    // An early test that counts one event per entry, to refuse a hopeless batch before the work of
    // signing.
    check_room(nodes, entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i % kProgressEvery == 0) report(progress, i, entries.size());
        // The entry is passed as a mutable reference, so the callback may move parts out of it. No
        // entry is visited twice.
        each(connection, write.writer(), entries[i]);
    }
    // One correction can queue a contact event and several confirmation events, so the real number
    // is known only now. Ten corrections with two confirmations each count as 10 above but as 30
    // here.
    check_room(nodes, write.writer().queue().size());
    report(progress, entries.size(), entries.size());
    write.project(false, progress);
    write.commit();
}

}  // namespace

std::size_t correct_qsos_batch(store::Store& store, std::vector<Correction> entries, const store::ProgressFn& progress,
                               const Clock& clock) {
    run_batch(
        store, entries, progress, clock, [](store::Connection& connection, EventWriter& writer, Correction& entry) {
            const std::optional<model::QsoView> view = read_view(connection, entry.id);
            if (!view) throw Error("cannot correct an absent QSO");
            // The heads are compared before the state, so a caller with an outdated view is told
            // that first, whatever has since happened to the contact.
            check_current_heads(view, entry.expected_heads);
            if (view->deleted || view->conflict)
                throw Error("a QSO in the trash or in conflict is corrected one at a time");
            switch (entry.change.kind()) {
                case model::ChangeKind::put: {
                    // A reference into the change itself: normalizing alters the very contact that
                    // is signed below. It has to come before validation and planning, so that both
                    // see the final values.
                    model::Qso& qso = std::get<model::PutChange>(entry.change.value).qso;
                    model::normalize_qso(qso);
                    if (auto valid = model::validate_qso(qso); !valid) throw valid.error();
                    std::optional<model::Qso> previous;
                    if (const model::Qso* before = first_variant_qso(*view)) previous = *before;
                    QsoEventPlan plan = plan_qso_events(connection, entry.id, qso, PlanMode::correction, previous);
                    // The plan may find that the contact itself needs no event, in which case only
                    // its confirmation records are written. The plan is made before the change is
                    // moved into the event.
                    if (plan.contact_event)
                        writer.push_signed_event(entry.id, store::EventType::qso_updated, std::move(entry.change),
                                                 entry.expected_heads);
                    writer.push_confirmation_events(entry.id, std::move(plan.records));
                    break;
                }
                case model::ChangeKind::delete_:
                    writer.push_signed_event(entry.id, store::EventType::qso_deleted, std::move(entry.change),
                                             entry.expected_heads);
                    break;
                // Purges and other kinds end here, and since nothing is committed yet, the entries
                // before this one are dropped with it.
                default: throw Error("only corrections and moves to the trash go in a batch");
            }
        });
    // The number of entries, not of events. The list was lent by reference and only its contents
    // were moved out, so its size still holds.
    return entries.size();
}

std::vector<Uuid> import_qsos_stream(store::Store& store, const ContactStream& stream,
                                     const store::ProgressFn& progress, const Clock& clock, std::size_t chunk) {
    EventWrite write(store, clock);
    store::Connection& connection = write.connection();
    // A chunk of 0 would divide by zero in the tests below, so it is treated as 1.
    chunk = std::max<std::size_t>(chunk, 1);
    // More than two chunks grow one transaction past the connection's own
    // page cache.
    std::optional<store::LargePageCache> cache;
    // With the default chunk of 2048 this takes effect from 4097 contacts on. The cache object
    // lives until the function returns, and so covers the commit.
    if (stream.contacts > 2 * chunk) cache.emplace(connection);
    // This function tests the room only here, with the number the stream declares, so that number
    // must not be lower than what signing will produce.
    check_room(node_count(connection), stream.events);

    // A worker reads and signs the contacts a chunk ahead of this thread,
    // which owns the connection and hands each signed chunk to the
    // projection, all in the one transaction: signing and storing overlap,
    // and a large file never waits whole in memory as contacts or events.
    // The first failure in contact order is the import's.
    const std::size_t total = stream.contacts;
    // Sized in advance so that the worker can fill it by index. This thread reads it only after
    // the join, so it needs no lock.
    std::vector<Uuid> ids(total);
    struct Handoff {
        std::mutex mutex;
        std::condition_variable changed;
        // Holds at most one chunk, because the worker waits for it to be empty before adding
        // another. Signing can therefore run only a little ahead of storing, which bounds the
        // memory in use.
        std::deque<std::vector<projection::BatchEvent>> ready;
        std::exception_ptr failure;
        bool done = false;
        std::atomic<bool> stop = false;
    } handoff;
    // Thrown through the stream's own reading code, which must let it pass. The worker then
    // swallows it, so the error reported is the projection's and not this one.
    struct Stopped {};  // the projection failed: the reading ends
    EventWriter& writer = write.writer();
    std::thread signer = spawn_named("korvale-import", [&] {
        try {
            const auto hand_off = [&] {
                // The queue is emptied before the lock is taken, so the mutex is held only for the
                // wait and the move.
                std::vector<projection::BatchEvent> signed_events = writer.take_queue();
                std::unique_lock lock(handoff.mutex);
                handoff.changed.wait(lock, [&] { return handoff.ready.empty() || handoff.stop; });
                if (handoff.stop) throw Stopped{};
                handoff.ready.push_back(std::move(signed_events));
                handoff.changed.notify_all();
            };
            std::size_t i = 0;
            stream.read([&](model::Qso&& qso) {
                if (handoff.stop) throw Stopped{};
                // Guards the write to ids below against a stream that delivers more contacts than
                // it declared. One that delivers fewer is caught after the reading.
                if (i >= total) throw Error("the import's contacts changed between its readings");
                if (i % kProgressEvery == 0) report(progress, i, total);
                if (auto valid = model::validate_qso(qso); !valid) throw valid.error();
                ids[i] = new_uuid_v4();
                // The plan reads the contact, so it must be made before the next line moves the
                // contact into its event. The event gets an empty list of heads because a new
                // contact has no predecessor.
                QsoEventPlan plan = plan_qso_events(connection, ids[i], qso, PlanMode::creation, std::nullopt);
                writer.push_signed_event(ids[i], store::EventType::qso_created, model::put_change(std::move(qso)), {});
                writer.push_confirmation_events(ids[i], std::move(plan.records));
                if (++i % chunk == 0) hand_off();
            });
            if (i != total) throw Error("the import's contacts changed between its readings");
            // Hands over the last, partly filled chunk. With 5000 contacts and a chunk of 2048,
            // full chunks go after 2048 and 4096 and the remaining 904 go here.
            if (i % chunk != 0) hand_off();
            report(progress, total, total);
        } catch (const Stopped&) {
        } catch (...) {
            std::lock_guard lock(handoff.mutex);
            handoff.failure = std::current_exception();
        }
        // Reached on success, failure and stop alike. Without it the projecting thread would wait
        // forever for a chunk that never comes.
        std::lock_guard lock(handoff.mutex);
        handoff.done = true;
        handoff.changed.notify_all();
    });
    try {
        for (;;) {
            std::unique_lock lock(handoff.mutex);
            handoff.changed.wait(lock, [&] { return !handoff.ready.empty() || handoff.done; });
            // An empty slot after the wait means the worker is done. A chunk handed over before a
            // later failure is still projected first, so an error in that earlier chunk is the one
            // reported.
            if (handoff.ready.empty()) break;
            std::vector<projection::BatchEvent> signed_events = std::move(handoff.ready.front());
            handoff.ready.pop_front();
            handoff.changed.notify_all();
            // The slot is already free and the lock released before the slow projection starts, so
            // the worker can deliver its next chunk meanwhile.
            lock.unlock();
            // No progress function is given, so while both threads run only the worker calls it.
            write.project(std::move(signed_events), false, nullptr);
        }
    } catch (...) {
        handoff.stop = true;
        handoff.changed.notify_all();
        // The worker uses locals of this function, and destroying a thread that is still joinable
        // would end the process, so it is joined before the exception leaves.
        signer.join();
        throw;
    }
    signer.join();
    // The join makes the worker's failure readable without the lock. Rethrowing here skips the
    // commit, so chunks already projected are not kept.
    if (handoff.failure) std::rethrow_exception(handoff.failure);
    if (progress) progress("save", total, total);
    write.commit();
    return ids;
}

std::vector<Uuid> import_qsos_batch(store::Store& store, std::vector<model::Qso> contacts,
                                    const store::ProgressFn& progress, const Clock& clock, std::size_t chunk) {
    ContactStream stream;
    stream.contacts = contacts.size();
    // Must run while the contacts are still whole, before they are moved into the chunks.
    for (const model::Qso& qso : contacts) stream.events += creation_event_count(qso);
    // In chunks of their own, each freed once read: a large list's contacts
    // then give their room back while the transaction's pages grow.
    const std::size_t step = std::max<std::size_t>(chunk, 1);
    // Division rounded up: 5000 contacts in steps of 2048 give 7047 / 2048 = 3 chunks, and an
    // empty list gives none. The minimum below shortens the last chunk to 904.
    std::vector<std::vector<model::Qso>> chunks((contacts.size() + step - 1) / step);
    for (std::size_t from = 0; from < contacts.size(); from += step) {
        const auto first = contacts.begin() + static_cast<std::ptrdiff_t>(from);
        chunks[from / step].assign(
            std::make_move_iterator(first),
            std::make_move_iterator(first + static_cast<std::ptrdiff_t>(std::min(step, contacts.size() - from))));
    }
    free_storage(contacts);
    // Can be run only once, since it moves the contacts out and frees each chunk. It refers to
    // locals, which is sound because the import joins its worker before returning.
    stream.read = [&](const ContactSink& each) {
        for (std::vector<model::Qso>& own : chunks) {
            for (model::Qso& qso : own) each(std::move(qso));
            free_storage(own);
        }
    };
    return import_qsos_stream(store, stream, progress, clock, chunk);
}

std::size_t write_qso_changes_for_service(store::Store& store, std::vector<ServiceConfirmation> entries,
                                          const Clock& clock) {
    // Returns before the write lock is taken when there is nothing to do.
    if (entries.empty()) return 0;
    // Immediate like the other batches: the event writer's chain head must
    // not change before the commit, and a deferred transaction that reads
    // first could not take the write lock after another handle committed.
    EventWrite write(store, clock);
    store::Connection& connection = write.connection();
    EventWriter& writer = write.writer();
    for (ServiceConfirmation& entry : entries) {
        const std::optional<model::QsoView> view = read_view(connection, entry.id);
        // Skipped where a correction would throw: one contact that changed in the meantime does
        // not cost the service its other confirmations.
        if (!view || view->deleted || view->conflict) continue;
        const model::Qso* qso = first_variant_qso(*view);
        if (!qso) continue;
        model::Confirmation& record = entry.confirmation;
        std::vector<model::Confirmation> one{std::move(record)};
        projection::apply_confirmation_channels(one, *qso);

        const auto stored = projection::qso_confirmations(connection, entry.id);
        // Points into the map just read, and stays null when the contact has no stored state for
        // this channel.
        const projection::ChannelState* state = nullptr;
        if (auto c = stored.find(entry.id); c != stored.end())
            if (auto s = c->second.find(one.front().channel); s != c->second.end()) state = &s->second;
        std::map<std::string, std::string> present_fields;
        std::optional<std::string> present_matched;
        if (state) {
            present_fields = state->fields;
            present_matched = state->matched;
        } else {
            // Without a stored state, the confirmation fields kept on the contact itself count as
            // what is present. No match is known then, so a confirmation that names one is written
            // even if its fields are equal.
            const auto own = projection::merge_confirmation_fields(qso->fields);
            if (auto it = own.find(one.front().channel); it != own.end()) present_fields = it->second;
        }
        if (present_fields == one.front().fields && present_matched == one.front().matched) continue;
        // Names the stored records that the new one supersedes. With no stored state there is
        // nothing to replace and the list is empty.
        one.front().replaces = state ? state->digests : std::vector<std::string>{};
        writer.push_confirmation_events(entry.id, std::move(one));
    }
    // Read before projecting, while the queue still holds the batch. If every entry was skipped,
    // projection is left out but the transaction is still closed by the commit.
    const std::size_t written = writer.queue().size();
    if (written > 0) write.project(false, nullptr);
    write.commit();
    return written;
}

}  // namespace korvale::logbooks
