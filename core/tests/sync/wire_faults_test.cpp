// Sync rounds whose connection is damaged on the way: cut at random points,
// a record altered by one byte, a record repeated, a record of an earlier
// session put in place of the real one. Each store keeps only whole deltas,
// and the next complete round brings both to one state hash.
// KORVALE_SYNC_CUT_SEED fixes the seed of the cut points.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "logbooks/apply.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/erase.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "network/support/frame_faults.hpp"
#include "network/support/memory_stream.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/support/logbook.hpp"
#include "support/error_of.hpp"
#include "support/test_seed.hpp"
#include "sync/answer.hpp"
#include "sync/delta.hpp"
#include "sync/inventory.hpp"
#include "sync/round.hpp"
#include "sync/session_messages.hpp"
#include "sync/support/member_pair.hpp"

namespace korvale::sync {
namespace {

using testing_support::error_of;
using Wire = std::function<std::unique_ptr<network::SessionStream>(std::unique_ptr<network::SessionStream>)>;

class WireFaults : public ::testing::Test {
protected:
    store::Store& a() { return pair_.a; }
    store::Store& b() { return pair_.b; }

    void add_contacts(store::Store& s, int count) {
        std::vector<model::Qso> contacts;
        for (int i = 0; i < count; ++i) contacts.push_back(store::testing::sample_qso(++made_));
        logbooks::import_qsos_batch(s, std::move(contacts), nullptr);
    }
    static std::int64_t events_in(store::Store& s) {
        store::Statement st(s.connection, "SELECT count(*) FROM events");
        st.step();
        return st.integer(0);
    }
    // What b last recorded of a round with a that agreed.
    std::optional<std::string> b_record_of_a() {
        const std::string a_id = store::load_identity(a().connection).device.id.to_string();
        return store::load_json_text_by_id(b().connection, store::Table::peer_sync, a_id);
    }

    // a syncs with b, which answers the whole session on its own thread;
    // `wire` stands between a and the connection. Gives a's hash or error
    // text; b's error lands in answered_.
    std::string round(const Wire& wire = {}) {
        auto streams = testing_support::stream_pair();
        answered_ = "no error";
        std::thread answering([&] { answered_ = error_of([&] { respond_session(b(), std::move(streams.b), {}); }); });
        std::string result;
        try {
            result = sync_with_peer(a(), pair_.b_device, "127.0.0.1:7357", TransportKind::direct_tcp, [&] {
                std::unique_ptr<network::SessionStream> own = std::move(streams.a);
                return wire ? wire(std::move(own)) : std::move(own);
            });
        } catch (const Error& e) {
            result = e.full_text();
        }
        answering.join();
        carried_ = streams.a_to_b->written + streams.b_to_a->written;
        return result;
    }
    // Both sides equal after a complete round.
    void expect_repaired() {
        const std::string hash = round();
        EXPECT_EQ(answered_, "no error");
        EXPECT_EQ(hash, logbooks::sync_state_hash(a()));
        EXPECT_EQ(hash, logbooks::sync_state_hash(b()));
        EXPECT_EQ(events_in(a()), events_in(b()));
    }

    testing::OpenMemberPair pair_;
    std::string answered_;
    std::size_t carried_ = 0;  // by the last round, both ways
    int made_ = 100;
};

// The frames a writes in a round: 1 and 2 the handshake, then each message
// as its header record and its chunks (here one each): 3-4 sync, 5-6 delta,
// 7-8 ack.
constexpr int kDeltaRecord = 6;

// Rounds with new contacts on both sides, each cut at a random byte of its
// connection: the caller fails with the stream's error, the answering side
// with its reading of the stream or not at all (cut after its last word).
TEST_F(WireFaults, ConnectionCutAtRandomPoints) {
    const std::uint32_t seed = testing_support::test_seed("KORVALE_SYNC_CUT_SEED");
    SCOPED_TRACE("KORVALE_SYNC_CUT_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    constexpr int kContacts = 5, kPoints = 24;

    // What one point's round carries.
    ASSERT_EQ(round().size(), 64u);
    add_contacts(a(), kContacts);
    add_contacts(b(), kContacts);
    ASSERT_EQ(round().size(), 64u);
    const std::size_t wire = carried_;

    std::set<std::string> seen;
    int cut = 0;
    for (int point = 0; point < kPoints; ++point) {
        const std::size_t after = std::uniform_int_distribution<std::size_t>(0, wire - 1)(rng);
        SCOPED_TRACE("cut after byte " + std::to_string(after));
        const std::int64_t a_start = events_in(a()), b_start = events_in(b());
        add_contacts(a(), kContacts);
        add_contacts(b(), kContacts);
        const std::int64_t a_before = events_in(a()), b_before = events_in(b());

        const std::string result = round([&](std::unique_ptr<network::SessionStream> s) {
            return std::make_unique<testing_support::CutStream>(std::move(s), after);
        });
        // Rounds grow by a byte now and then (longer sequence numbers): one
        // cut past the end is a complete round.
        if (result.size() != 64) {
            EXPECT_EQ(result, "Connection reset by peer (os error 104)");
            ++cut;
        }
        seen.insert(answered_);
        // Each side holds the other's new contacts whole or not at all.
        EXPECT_TRUE((std::set<std::int64_t>{a_before, a_before + b_before - b_start}.contains(events_in(a()))));
        EXPECT_TRUE((std::set<std::int64_t>{b_before, b_before + a_before - a_start}.contains(events_in(b()))));
        expect_repaired();
    }
    EXPECT_GE(cut, kPoints - 2);
    for (const std::string& text : seen) {
        const bool known =
            text == "no error" || text == "failed to fill whole buffer" || text == network::kHandshakeUnreadable;
        EXPECT_TRUE(known) << text;
    }
}

// A long exchange, cut inside or between its deltas: b keeps the deltas
// that arrived whole, none in part.
TEST_F(WireFaults, LongExchangeCutKeepsWholeDeltas) {
    const std::uint32_t seed = testing_support::test_seed("KORVALE_SYNC_CUT_SEED");
    SCOPED_TRACE("KORVALE_SYNC_CUT_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    add_contacts(a(), 4500);  // several deltas' worth

    for (int point = 0; point < 4; ++point) {
        // What a would send b now: the events each delta adds, and its bytes.
        std::set<std::int64_t> whole{events_in(b())};
        std::size_t bytes = 0;
        {
            DeltaPlan plan = plan_delta(a().connection, build_inventory(b().connection));
            for (bool more = true; more;) {
                const DeltaText built = build_sync_delta(plan, a().connection);
                const Message m = deserialize_message(built.text);
                more = built.more;
                whole.insert(*whole.rbegin() + static_cast<std::int64_t>(std::get<Delta>(m).bundle.events.size()));
                bytes += built.text.size();
            }
        }
        if (point == 0) {
            ASSERT_GT(whole.size(), 2u);
        }
        const std::size_t after = std::uniform_int_distribution<std::size_t>(0, bytes)(rng);
        SCOPED_TRACE("cut after byte " + std::to_string(after) + " of " + std::to_string(bytes));
        EXPECT_NE(round([&](std::unique_ptr<network::SessionStream> s) {
                      return std::make_unique<testing_support::CutStream>(std::move(s), after);
                  }).size(),
                  64u);
        EXPECT_TRUE(whole.contains(events_in(b()))) << events_in(b());
    }
    expect_repaired();
}

// A record of a's delta altered by one byte, sent twice, or taken from an
// earlier session: the session's decryption refuses it, b tells a only the
// fixed refusal, and b stores nothing of what it could not read.
TEST_F(WireFaults, AlteredRepeatedAndReplayedRecords) {
    const auto editing = [](testing_support::FrameEditStream::Edit edit) {
        return [edit](std::unique_ptr<network::SessionStream> s) -> std::unique_ptr<network::SessionStream> {
            return std::make_unique<testing_support::FrameEditStream>(std::move(s), edit);
        };
    };
    // An earlier round's delta record, kept as it went.
    Bytes earlier;
    add_contacts(a(), 3);
    ASSERT_EQ(round(editing([&](int index, Bytes frame) {
                  if (index == kDeltaRecord) earlier = frame;
                  return std::vector<Bytes>{std::move(frame)};
              })).size(),
              64u);
    ASSERT_FALSE(earlier.empty());

    const std::string refused = "peer: " + std::string(kRequestRejected);
    struct Case {
        const char* name;
        testing_support::FrameEditStream::Edit edit;
        bool delta_stored;  // b read the delta before the damaged record
    } cases[] = {
        {"one byte altered",
         [](int index, Bytes frame) {
             if (index == kDeltaRecord) frame[frame.size() / 2] ^= 0x01;
             return std::vector<Bytes>{std::move(frame)};
         },
         false},
        {"record repeated",
         [](int index, Bytes frame) {
             if (index == kDeltaRecord) return std::vector<Bytes>{frame, frame};
             return std::vector<Bytes>{std::move(frame)};
         },
         true},
        {"record of an earlier session",
         [&](int index, Bytes frame) { return std::vector<Bytes>{index == kDeltaRecord ? earlier : std::move(frame)}; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        add_contacts(a(), 3);
        const std::int64_t a_events = events_in(a()), b_events = events_in(b());
        const auto recorded = b_record_of_a();
        EXPECT_EQ(round(editing(c.edit)), refused);
        EXPECT_EQ(answered_, "decrypt error");
        EXPECT_EQ(events_in(b()), c.delta_stored ? a_events : b_events);
        EXPECT_EQ(b_record_of_a(), recorded);
        expect_repaired();
    }
}

// An old delta sent again after its contact was erased on both devices:
// the events it carries are known, as stubs, and their content stays gone.
TEST_F(WireFaults, AnOldDeltaBringsNoErasedContentBack) {
    const std::string secret = "NOTE-ERASED-5c1d";
    model::Qso qso = store::testing::sample_qso(1);
    qso.comment = secret;
    const Uuid id = new_uuid_v4();
    logbooks::write_qso_change(a(), id, model::put_change(qso), {});
    const auto heads = [&] {
        std::vector<std::string> out;
        for (const auto& v : logbooks::load_qso_view(a(), id).variants) out.push_back(v.head);
        return out;
    };
    logbooks::write_qso_change(a(), id, model::delete_change(), heads());
    ASSERT_EQ(round().size(), 64u);
    // What a sent b then, as a peer could send it again.
    store::Bundle old;
    {
        store::Statement st(a().connection,
                            "SELECT e.json FROM nodes n JOIN events e ON e.id=n.digest WHERE n.entity_id=? "
                            "ORDER BY n.sequence");
        const std::string text = id.to_string();
        st.bind(1, std::string_view(text));
        while (st.step()) old.events.push_back(json::from_text<store::SignedEvent>(st.text(0)));
    }
    ASSERT_EQ(old.events.size(), 2u);
    logbooks::purge(a(), {{id, heads()}});
    expect_repaired();
    const auto stored_anywhere = [&](store::Store& s) {
        store::Statement st(s.connection, "SELECT count(*) FROM events WHERE instr(json, ?) > 0");
        st.bind(1, std::string_view(secret));
        st.step();
        return st.integer(0) > 0;
    };
    ASSERT_FALSE(stored_anywhere(b()));

    auto p = testing_support::session_pair();
    write_message(p.initiator, Message(Delta{old, false}));
    EXPECT_EQ(error_of([&] { receive_deltas(p.responder, b()); }), "no error");
    EXPECT_FALSE(stored_anywhere(b()));
    EXPECT_EQ(error_of([&] { logbooks::load_qso_view(b(), id); }), "QSO not found");
    EXPECT_EQ(logbooks::sync_state_hash(b()), logbooks::sync_state_hash(a()));
}

}  // namespace
}  // namespace korvale::sync
