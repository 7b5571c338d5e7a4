// Random histories of a logbook, admitted batch by batch in several
// delivery orders, must leave the same projection as one full rebuild of
// the same events. KORVALE_PROJECTION_SEED fixes the first history's seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "projection/project.hpp"
#include "projection/rebuild.hpp"
#include "projection/state_buckets.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"
#include "store/support/logbook.hpp"
#include "support/replica.hpp"
#include "support/test_seed.hpp"

namespace korvale::projection {
namespace {

using store::EventType;
using store::testing::Made;

// Each history is replayed on a replica of its own for every delivery, so this number sets most of
// the running time.
constexpr int kHistories = 200;

// What the generator remembers of one contact. Every entry of heads is also in nodes, and once the
// contact is created heads is never empty, so picking a random index from either is valid.
struct Contact {
    Uuid id;
    std::vector<std::pair<std::string, model::ChangeKind>> nodes;  // non-confirm events
    std::vector<std::string> heads;
};

// One generated log. Every event in events has its entry in batch, which lets a bare signed event
// be matched with its digest and canonical text again.
struct History {
    store::testing::Logbook book;
    std::vector<Made> events;          // in the order they were made
    std::map<Uuid, BatchEvent> batch;  // by event id
};

BatchEvent testing_batch(const Made& m) { return BatchEvent{m.event, m.digest, json::to_canonical(m.event)}; }

// The seed decides the shape of the history: devices, steps, kinds and parents. The contact ids
// come from new_uuid_v4 and not from rng, so digests can differ between two runs with the same
// seed.
History make_history(std::uint32_t seed) {
    std::mt19937 rng(seed);
    // Gives 0 to n-1. n must be above zero, since the remainder by zero is undefined.
    auto roll = [&](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    History h;
    const int devices = 2 + roll(2);
    for (int d = 0; d < devices; ++d) h.book.add_device();
    std::vector<Contact> contacts;
    // 6 to 24 steps. Each step appends exactly one event, whichever branch it takes.
    const int steps = 6 + roll(19);
    for (int step = 0; step < steps; ++step) {
        const std::size_t dev = static_cast<std::size_t>(roll(devices));
        const auto qso = store::testing::sample_qso(roll(100));
        // The empty check comes first, so the first step always creates a contact and the later
        // picks have something to choose from.
        if (contacts.empty() || roll(4) == 0) {
            Contact c{new_uuid_v4(), {}, {}};
            Made m = h.book.append(dev, EventType::qso_created, c.id, model::put_change(qso));
            c.nodes.emplace_back(m.digest, model::ChangeKind::put);
            c.heads = {m.digest};
            contacts.push_back(std::move(c));
            h.events.push_back(std::move(m));
            continue;
        }
        // The reference stays valid for the rest of the step, because contacts grows only in the
        // branch above, which has already continued.
        Contact& c = contacts[static_cast<std::size_t>(roll(static_cast<int>(contacts.size())))];
        auto kind_of = [&](const std::string& digest) {
            for (const auto& [d, k] : c.nodes)
                if (d == digest) return k;
            return model::ChangeKind::put;
        };
        // One step in seven confirms. The event names no parents and enters neither nodes nor
        // heads, so no later edit builds on it and it leaves the contact's branches as they were.
        if (roll(7) == 0) {
            model::Confirmation conf;
            static const char* const kChannels[][2] = {
                {"card_rcvd", "QSL_RCVD"}, {"lotw_rcvd", "LOTW_QSL_RCVD"}, {"eqsl_sent", "EQSL_QSL_SENT"}};
            const auto& channel = kChannels[roll(3)];
            conf.channel = channel[0];
            conf.fields = {{channel[1], roll(2) ? "Y" : "N"}};
            h.events.push_back(h.book.append(dev, EventType::qso_confirmed, c.id, model::confirm_change(conf)));
            continue;
        }
        std::vector<std::string> parents;
        EventType type;
        model::Change change;
        // Two heads exist only after an edit was based on an older version. The merge names all of
        // them as parents, so it becomes the single head.
        if (c.heads.size() >= 2 && roll(5) < 2) {
            parents = c.heads;
            std::sort(parents.begin(), parents.end());
            const bool over_delete = std::any_of(parents.begin(), parents.end(), [&](const std::string& p) {
                return kind_of(p) == model::ChangeKind::delete_;
            });
            type = EventType::conflict_resolved;
            // One merge in three deletes. Otherwise a single deleted head among the parents is
            // enough to make the change a restore instead of a put.
            change = roll(3) == 0  ? model::delete_change()
                     : over_delete ? model::restore_change(qso)
                                   : model::put_change(qso);
        } else {
            // A current head most of the time, else an older version: an
            // edit made on a device that has not seen the later ones.
            const std::string base =
                roll(10) < 7 ? c.heads[static_cast<std::size_t>(roll(static_cast<int>(c.heads.size())))]
                             : c.nodes[static_cast<std::size_t>(roll(static_cast<int>(c.nodes.size())))].first;
            // Basing an edit on an older version is what forks a contact. With A then B made,
            // heads is {B}; an edit based on A replaces nothing there and leaves {B, C}, while one
            // based on B leaves {C}. The older pick draws from all nodes, so it can still hit a
            // head.
            parents = {base};
            if (roll(4) == 0) {
                type = EventType::qso_deleted;
                change = model::delete_change();
            } else if (kind_of(base) == model::ChangeKind::delete_) {
                type = EventType::qso_restored;
                change = model::restore_change(qso);
            } else {
                type = EventType::qso_updated;
                change = model::put_change(qso);
            }
        }
        // Read before the change is moved into append, as nodes needs the kind afterwards.
        const model::ChangeKind kind = change.kind();
        Made m = h.book.append(dev, type, c.id, std::move(change), parents);
        // Only heads named as parents give way; the new event is then added, so heads cannot
        // become empty.
        std::erase_if(c.heads, [&](const std::string& head) {
            return std::find(parents.begin(), parents.end(), head) != parents.end();
        });
        c.heads.push_back(m.digest);
        c.nodes.emplace_back(m.digest, kind);
        h.events.push_back(std::move(m));
    }
    for (const Made& m : h.events) h.batch.emplace(m.event.body.event_id, testing_batch(m));
    return h;
}

store::Connection replica(const History& h) { return testing::open_replica(h.book); }

// Everything derived from the events that does not depend on the order of
// arrival (ord and the views' change stamps do), and the state hash.
std::vector<std::string> snapshot(store::Connection& c, const store::Context& context) {
    std::vector<std::string> rows;
    // The fixed sort order makes snapshots comparable row by row, and the leading word shows in a
    // failed comparison which table differs. In SQLite joining text with NULL gives NULL, hence
    // the COALESCE for a node without a previous one.
    for (const char* sql :
         {"SELECT 'view ' || id || json || digest || state FROM views ORDER BY id",
          "SELECT 'confirmation ' || digest || qso || channel || timestamp || device || json "
          "FROM confirmations ORDER BY digest",
          "SELECT 'node ' || digest || device_id || sequence || COALESCE(previous, '-') || entity_id "
          "|| event_id || parents || kind || creation || stub || valid || refused FROM nodes ORDER BY digest"}) {
        auto part = store::collect_rows(c, sql, {}, [](const store::Statement& s) { return s.text(0); });
        rows.insert(rows.end(), part.begin(), part.end());
    }
    rows.push_back("state " + compute_state_hash(c, context));
    return rows;
}

// Keeps the order and drops the digests, which delivered looks up again or leaves to the
// projection.
std::vector<store::SignedEvent> envelopes(const std::vector<Made>& made) {
    std::vector<store::SignedEvent> out;
    for (const Made& m : made) out.push_back(m.event);
    return out;
}

// Delivers the events in batches; what a batch defers travels with the
// next. Chunked batches are digested by the projection, the others come
// with their digests.
std::vector<std::string> delivered(const History& h, const std::vector<std::vector<store::SignedEvent>>& batches,
                                   bool trusted, bool chunked = false) {
    store::Connection c = replica(h);
    std::vector<store::SignedEvent> waiting;
    auto run = [&](std::vector<store::SignedEvent> batch) {
        // The events still waiting go behind the new ones. They are copied before the call below
        // overwrites waiting, so an event deferred several times is carried along until it is
        // placed.
        batch.insert(batch.end(), waiting.begin(), waiting.end());
        store::Transaction tx(c, store::Transaction::Kind::immediate);
        if (chunked) {
            waiting = project_events_chunked(c, h.book.context(), std::move(batch), trusted, false, nullptr).deferred;
        } else {
            std::vector<BatchEvent> digested;
            for (const auto& e : batch) digested.push_back(h.batch.at(e.body.event_id));
            waiting = project_events(c, h.book.context(), std::move(digested), trusted, false, nullptr).deferred;
        }
        tx.commit();
    };
    for (const auto& batch : batches) run(batch);
    // Events deferred by the last batch get one more try with nothing new beside them. What is
    // left after that counts as a failure.
    if (!waiting.empty()) run({});
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(waiting.empty()) << waiting.size() << " events never placed";
    return snapshot(c, h.book.context());
}

std::vector<std::string> rebuilt(const History& h) {
    store::Connection c = replica(h);
    store::Transaction tx(c, store::Transaction::Kind::immediate);
    // Only the events table is filled here, with the canonical texts; the projection is then
    // derived by the rebuild alone, in the same transaction.
    for (const Made& m : h.events)
        store::write_digest_keyed(c, store::Table::events, h.batch.at(m.event.body.event_id).text);
    rebuild_projection(c, h.book.context(), nullptr);
    tx.commit();
    return snapshot(c, h.book.context());
}

TEST(GeneratedHistories, IncrementalAdmissionMatchesTheFullRebuild) {
    const std::uint32_t base = testing_support::test_seed("KORVALE_PROJECTION_SEED");
    for (int i = 0; i < kHistories; ++i) {
        // To replay a failure, set the variable to the seed shown in the trace. That history then
        // comes first, where i is 0, so the delivery of one event per batch runs for it as well.
        const std::uint32_t seed = base + static_cast<std::uint32_t>(i);
        SCOPED_TRACE("history seed " + std::to_string(seed));
        const History h = make_history(seed);
        const auto expected = rebuilt(h);
        ASSERT_FALSE(expected.empty());

        // A fresh generator from the same seed, so shuffle and batch sizes do not depend on how
        // many draws make_history took.
        std::mt19937 rng(seed);
        const auto in_order = envelopes(h.events);
        auto reversed = in_order;
        // The hardest order for parents: every event arrives ahead of those it builds on.
        std::reverse(reversed.begin(), reversed.end());
        auto shuffled = in_order;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        std::vector<std::vector<store::SignedEvent>> chunks;
        for (std::size_t at = 0; at < shuffled.size();) {
            // Batches of 1 to 5 events, cut to what remains. Seven events with draws of 3 and 5
            // give batches of 3 and 4. As n is at least 1, the loop ends.
            const std::size_t n = std::min<std::size_t>(shuffled.size() - at, 1 + rng() % 5);
            chunks.emplace_back(shuffled.begin() + static_cast<long>(at), shuffled.begin() + static_cast<long>(at + n));
            at += n;
        }
        std::vector<std::vector<store::SignedEvent>> one_by_one;
        for (const auto& e : in_order) one_by_one.push_back({e});

        // The one delivery made with trusted off; the others pass true, and only the shuffled one
        // goes through project_events_chunked. All must equal the same rebuild, and the first
        // mismatch ends the test.
        ASSERT_EQ(delivered(h, {in_order}, false), expected) << "one batch in the order made";
        ASSERT_EQ(delivered(h, {reversed}, true), expected) << "one batch, newest first";
        // The slowest delivery, on a quarter of the histories.
        if (i % 4 == 0) {
            ASSERT_EQ(delivered(h, one_by_one, true), expected) << "one event per batch";
        }
        ASSERT_EQ(delivered(h, chunks, true, true), expected) << "shuffled batches";
    }
}

}  // namespace
}  // namespace korvale::projection
