/*
 * Purges contacts from the trash and checks that their content is gone while the log still holds
 * together. A contact has to be created, deleted and then purged with its current heads; anything
 * else makes the whole list fail. Results are read through the contact view, the node rows and the
 * raw bytes of the database files. The last test lands a competing purge from a second device
 * straight through the projection and rebuilds, to see that the verdict stays the same.
 */
#include "logbooks/erase.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "logbooks/batches.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "projection/rebuild.hpp"
#include "store/support/errors.hpp"
#include "store/support/fixture_db.hpp"

namespace korvale::logbooks {
namespace {

using store::EventType;
using store::SignedEvent;
using store::testing::file_bytes;
using store::testing::full_error_of;
using testing::sample_qso;

class Erase : public testing::OpenLogbook {
public:
    // Returns the first column of the first row and ignores further rows, so the query has to
    // single out the row it wants.
    std::string text_of(const std::string& sql) {
        store::Statement st(s().connection, sql);
        EXPECT_TRUE(st.step()) << sql;
        return st.text(0);
    }
};

TEST_F(Erase, ContentLeavesTheTablesAndTheFiles) {
    const std::string secret = "NOTE-7f3a9c-ERASE-ME";
    model::Qso qso = sample_qso();
    qso.comment = secret;
    // Makes the import of this contact's content span two events, so the purge has a confirmation
    // to remove as well.
    qso.fields["QSL_RCVD"] = "Y";
    const Uuid id = create(qso);
    const Uuid kept = create(sample_qso(3));
    write_qso_change(s(), id, model::delete_change(), heads(id));
    // The contact, the confirmation split off from it and the deletion: three events.
    const auto before = events_of(id);
    ASSERT_EQ(before.size(), 3u);
    const auto folder = dir_.path() / "book";
    // Before the erasure the text is in one file or the other.
    ASSERT_TRUE(file_bytes(folder / "korvale.sqlite3").find(secret) != std::string::npos ||
                file_bytes(folder / "korvale.sqlite3-wal").find(secret) != std::string::npos);

    EXPECT_EQ(purge(s(), {{id, heads(id)}}), 1u);
    EXPECT_EQ(full_error_of([&] { load_qso_view(s(), id); }), "QSO not found");
    EXPECT_NO_THROW(load_qso_view(s(), kept));
    EXPECT_EQ(count("SELECT COUNT(*) FROM confirmations"), 0);
    // The earlier events stay as stubs beside the stored purge event.
    EXPECT_EQ(count("SELECT COUNT(*) FROM nodes WHERE stub=1"), 3);
    // Stubs carry no event content, so of this contact only the purge itself can still be read.
    const auto remaining = events_of(id);
    ASSERT_EQ(remaining.size(), 1u);
    const auto& erased = std::get<model::PurgeChange>(remaining[0].body.payload.value).erased;
    // The purge lists all three events it emptied, in digest order, so the list does not depend on
    // the order they were written in.
    ASSERT_EQ(erased.size(), 3u);
    EXPECT_TRUE(
        std::is_sorted(erased.begin(), erased.end(), [](const auto& a, const auto& b) { return a.digest < b.digest; }));
    EXPECT_EQ(remaining[0].body.event_type, store::EventType::qso_purged);

    // The log file is searched too: SQLite can keep old page images there, and deleted rows can
    // linger in free pages, so a row count of zero would not prove the text gone.
    for (const char* name : {"korvale.sqlite3", "korvale.sqlite3-wal"})
        EXPECT_EQ(file_bytes(folder / name).find(secret), std::string::npos) << name;

    // An erased contact cannot change again.
    EXPECT_NE(full_error_of([&] { write_qso_change(s(), id, model::put_change(sample_qso()), {}); }), "no error");
}

TEST_F(Erase, OnlyCompleteTrashEntriesAreErasedAndTheListFailsAsAWhole) {
    const Uuid trashed = create();
    write_qso_change(s(), trashed, model::delete_change(), heads(trashed));
    const Uuid live = create(sample_qso(1));
    struct Case {
        const char* name;
        std::vector<PurgeEntry> entries;
        std::string message;
    };
    const Case cases[] = {
        {"absent", {{new_uuid_v4(), {}}}, "cannot erase an absent QSO"},
        {"stale", {{trashed, {}}}, "stale or incomplete heads: read QSO and explicitly select current heads"},
        {"live after a good one",
         {{trashed, heads(trashed)}, {live, heads(live)}},
         "only a QSO in the trash can be erased"},
    };
    // The last case names a valid entry first. That contact must still load as deleted afterwards,
    // which it would not if the purge had gone through entry by entry.
    for (const Case& c : cases) EXPECT_EQ(full_error_of([&] { purge(s(), c.entries); }), c.message) << c.name;
    EXPECT_TRUE(load_qso_view(s(), trashed).deleted);
    EXPECT_EQ(purge(s(), {}), 0u);
}

TEST_F(Erase, AContactInTheTrashAndInConflictIsRefused) {
    const Uuid id = create();
    // Read before the first deletion, which moves the head. Both devices then delete from this
    // same head, leaving two heads that agree on the deletion and still count as a conflict.
    const std::string h0 = heads(id).front();
    testing::Peer peer = add_peer();
    write_qso_change(s(), id, model::delete_change(), {h0});
    land(peer, store::EventType::qso_deleted, id, model::delete_change(), {h0});
    const auto view = load_qso_view(s(), id);
    ASSERT_TRUE(view.conflict);
    // Both current heads are passed, so the refusal is due to the conflict and not to stale heads.
    EXPECT_EQ(full_error_of([&] { purge(s(), {{id, heads(id)}}); }), "only a QSO in the trash can be erased");
}

TEST_F(Erase, APurgeCarriedOutHereOutranksARivalSignedLater) {
    const Uuid id = create();
    write_qso_change(s(), id, model::delete_change(), heads(id));
    // Taken before the purge, because afterwards the deletion is no longer a head and its digest
    // is needed to find its record.
    const std::string deletion = heads(id).front();
    const Uuid kept = create(sample_qso(1));
    ASSERT_EQ(purge(s(), {{id, heads(id)}}), 1u);
    const std::string carried_out = text_of("SELECT digest FROM nodes WHERE kind='purge'");

    // A granted device signs a rival purge of the same contact whose record
    // of the deletion contradicts the one carried out, with a digest that
    // sorts first: judged in digest order it would displace the purge whose
    // content is already gone and leave the log without a valid rebuild.
    testing::Peer peer = add_peer();
    const std::vector<SignedEvent> stored = events_of(id);
    ASSERT_EQ(stored.size(), 1u);
    const auto& records = std::get<model::PurgeChange>(stored.front().body.payload.value).erased;
    const auto record =
        std::find_if(records.begin(), records.end(), [&](const auto& e) { return e.digest == deletion; });
    ASSERT_NE(record, records.end());
    model::ErasedEvent forged = *record;
    // The digest still names the real deletion, but the sequence no longer fits it; this is the
    // contradiction.
    forged.sequence += 40;
    store::Event rival;
    rival.format = "korvale.event/1";
    rival.collection_id = store::require_context(s()).collection;
    rival.device_id = peer.device.id;
    // Sequences run per device, so the peer starts its own chain at 1.
    rival.sequence = 1;
    rival.timestamp = "2024-05-01T11:00:00Z";
    rival.entity_id = id;
    rival.event_type = EventType::qso_purged;
    rival.payload = model::purge_change({forged});
    // Builds on the deletion, the same head the local purge was given, so the two compete.
    rival.parents = {deletion};
    std::pair<SignedEvent, std::string> made;
    // A new event id changes the signed bytes and so the digest; the loop signs again until the
    // digest sorts below the local one. Hex digests have equal length, so comparing strings orders
    // them by value. If the local digest starts with 80, about half of all tries succeed; if it
    // starts with 10, about one in sixteen.
    do {
        rival.event_id = new_uuid_v4();
        made = store::sign_envelope_event(rival, peer.key);
    } while (sha256_hex(made.second) >= carried_out);
    const std::string rival_digest = sha256_hex(made.second);
    {
        // The rival goes to the projection directly, as an event of another device, inside a
        // transaction opened here that has to be committed for the checks below.
        store::Transaction tx(s().connection, store::Transaction::Kind::immediate);
        std::vector<projection::BatchEvent> batch{{made.first, rival_digest, made.second}};
        projection::project_events(s().connection, store::require_context(s()), std::move(batch), false, false,
                                   nullptr);
        tx.commit();
    }
    // The rival is kept and refused; the contact stays erased, the log whole,
    // and every later rebuild agrees.
    EXPECT_EQ(count(("SELECT refused FROM nodes WHERE digest='" + rival_digest + "'").c_str()), 1);
    EXPECT_EQ(count(("SELECT refused FROM nodes WHERE digest='" + carried_out + "'").c_str()), 0);
    EXPECT_EQ(full_error_of([&] { load_qso_view(s(), id); }), "QSO not found");
    EXPECT_NO_THROW(load_qso_view(s(), kept));
    // The second rebuild starts from what the first one left, so a refusal that survived only once
    // would show.
    for (int i = 0; i < 2; ++i) {
        store::Transaction tx(s().connection, store::Transaction::Kind::immediate);
        EXPECT_NO_THROW(projection::rebuild_projection(s().connection, store::require_context(s()), nullptr));
        tx.commit();
    }
    EXPECT_EQ(count(("SELECT refused FROM nodes WHERE digest='" + rival_digest + "'").c_str()), 1);
    EXPECT_EQ(full_error_of([&] { load_qso_view(s(), id); }), "QSO not found");
}

}  // namespace
}  // namespace korvale::logbooks
