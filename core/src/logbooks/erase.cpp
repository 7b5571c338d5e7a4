/*
 * Erases contacts from the trash by writing, for each one, a purge event that lists the digests of
 * the events it erases. All entries are checked and signed before the projection and the single
 * commit, so one refused entry leaves every contact as it was. Only then is the write-ahead log
 * truncated, so that the erased content does not linger there.
 */
#include "logbooks/erase.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "json/json.hpp"
#include "logbooks/events.hpp"
#include "projection/feed.hpp"

namespace korvale::logbooks {

std::size_t purge(store::Store& store, std::vector<PurgeEntry> entries, const Clock& clock) {
    store::Connection& connection = store.connection;
    {
        // The inner block ends the event write before the checkpoint, which SQLite refuses while
        // this connection has a write transaction open.
        EventWrite write(store, clock);
        EventWriter& writer = write.writer();
        for (PurgeEntry& entry : entries) {
            const std::optional<model::QsoView> view = read_view(connection, entry.id);
            if (!view) throw Error("cannot erase an absent QSO");
            check_current_heads(view, entry.expected_heads);
            if (!view->deleted || view->conflict) throw Error("only a QSO in the trash can be erased");

            std::vector<model::ErasedEvent> erased;
            for (const store::SignedEvent& event : projection::qso_event_json(connection, entry.id)) {
                // An event is identified by the SHA-256 of its canonical text. Events for which no
                // erased form is returned are left out of the list.
                const std::string digest = sha256_hex(json::to_canonical(event));
                if (auto form = store::erased_event_of(event, digest)) erased.push_back(std::move(*form));
            }
            // Sorting by digest makes the list depend only on which events there are, not on the
            // order they were read in.
            std::sort(erased.begin(), erased.end(),
                      [](const model::ErasedEvent& a, const model::ErasedEvent& b) { return a.digest < b.digest; });
            // Holds views into the strings of the erased list, so it is filled after the sort and
            // used before the list is moved into the purge event.
            std::set<std::string_view> listed;
            for (const model::ErasedEvent& e : erased) listed.insert(e.digest);
            // Each expected head must be among the listed events. If one is missing, the purge
            // would name a predecessor whose erasure it does not record, so the entry is refused.
            const bool complete =
                !erased.empty() && std::all_of(entry.expected_heads.begin(), entry.expected_heads.end(),
                                               [&](const std::string& head) { return listed.contains(head); });
            if (!complete) throw Error("the trash entry to erase is not complete here; synchronize first");
            writer.push_signed_event(entry.id, store::EventType::qso_purged, model::purge_change(std::move(erased)),
                                     entry.expected_heads);
        }
        write.project(true, nullptr);
        write.commit();
    }
    // The erasure is committed: a checkpoint that fails now leaves the
    // content only in the write-ahead log until the next one, and is no
    // reason to tell the operator the erasure failed.
    try {
        store::wal_checkpoint_truncate(connection);
    } catch (const Error& error) {
        std::fprintf(stderr, "korvale: checkpoint after erasing failed: %s\n", error.full_text().c_str());
    }
    return entries.size();
}

}  // namespace korvale::logbooks
