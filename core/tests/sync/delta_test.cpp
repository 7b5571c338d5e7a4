// The delta exchange between two stores of one logbook over a real
// encrypted session: planning, message sizes, and storing what arrives.
#include "sync/delta.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/monotonic.hpp"
#include "crypto/envelope.hpp"
#include "crypto/keys.hpp"
#include "json/json.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/events.hpp"
#include "logbooks/support/empty_store.hpp"
#include "model/change.hpp"
#include "network/relay_url.hpp"
#include "network/support/memory_stream.hpp"
#include "store/replicated.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "sync/inventory.hpp"
#include "sync/session_messages.hpp"

namespace korvale::sync {
namespace {

using store::Bundle;
using store::EventType;
using store::Table;
using store::testing::Made;
using testing_support::error_of;

class DeltaExchange : public ::testing::Test {
protected:
    void SetUp() override {
        book_.add_device("portable");
        book_.add_device("home");
        a_.emplace(logbooks::testing::empty_store(dir_ / "a", book_.context(), storage_.store));
        b_.emplace(logbooks::testing::empty_store(dir_ / "b", book_.context(), storage_.store));
    }
    store::Store& a() { return *a_; }
    store::Store& b() { return *b_; }

    Made contact(std::size_t member, int n = 0) {
        return book_.append(member, EventType::qso_created, new_uuid_v4(),
                            model::put_change(store::testing::sample_qso(n)));
    }
    Bundle grants() const {
        Bundle g;
        g.grants = book_.set.grants;
        return g;
    }
    Bundle with_events(std::vector<store::SignedEvent> events, bool grants_too = true) const {
        Bundle d = grants_too ? grants() : Bundle{};
        d.events = std::move(events);
        return d;
    }

    // `from` sends what `to` lacks; `to` stores it.
    void exchange(store::Store& from, store::Store& to) {
        send_deltas(p_.initiator, from, build_inventory(to.connection));
        receive_deltas(p_.responder, to);
    }
    std::int64_t events_in(store::Store& s) {
        store::Statement st(s.connection, "SELECT count(*) FROM events");
        st.step();
        return st.integer(0);
    }
    // The digests as the store orders its events.
    std::deque<std::string> in_event_order(store::Store& s, const std::set<std::string>& digests) {
        std::deque<std::string> out;
        store::Statement st(s.connection, "SELECT digest FROM nodes ORDER BY ord");
        while (st.step())
            if (digests.contains(st.text(0))) out.push_back(st.text(0));
        return out;
    }
    void put_row(store::Store& s, Table table, const std::string& id, const std::string& json) {
        store::Statement st(s.connection, fmt::format("INSERT INTO {} (id, json) VALUES (?, ?)", table_name(table)));
        st.bind(1, std::string_view(id));
        st.bind(2, std::string_view(json));
        st.step();
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    store::testing::Logbook book_;
    std::optional<store::Store> a_, b_;
    // Held still: these exchanges are about what is stored, and a loaded
    // machine may take longer than a session's deadline to sign and check
    // the thousands of events of the bounds test.
    FakeMonotonicClock clock_;
    testing_support::SessionPair p_ = testing_support::session_pair(clock_);
};

// A store that lacks everything gets it all and ends on the same state
// hash; once equal, each side sends one delta of its grants and
// revocations alone.
TEST_F(DeltaExchange, BringsAnEmptyStoreToTheSameState) {
    contact(0, 1);
    contact(1, 2);
    contact(0, 3);
    book_.set.revocations.push_back(book_.revocation(1, 1, book_.member(1).last));
    logbooks::import_bundle(a(), book_.set);

    exchange(a(), b());
    EXPECT_EQ(events_in(b()), 3);
    EXPECT_EQ(logbooks::sync_state_hash(b()), logbooks::sync_state_hash(a()));

    for (auto* from : {&a(), &b()}) {
        store::Store& to = from == &a() ? b() : a();
        send_deltas(p_.initiator, *from, build_inventory(to.connection));
        const Delta d = std::get<Delta>(read_message(p_.responder));
        EXPECT_FALSE(d.more);
        EXPECT_EQ(d.bundle.grants.size(), 2u);
        EXPECT_EQ(d.bundle.revocations, book_.set.revocations);
        Bundle only = d.bundle;
        only.grants.clear();
        only.revocations.clear();
        EXPECT_EQ(only, Bundle{});
    }
}

// Planning: records table by table, then only the events the peer lacks in
// global order; a peer ahead of this chain or unknown to it is no fault, a
// peer holding another event at a held place is a fork.
TEST_F(DeltaExchange, PlansWhatThePeerLacksAndRefusesAFork) {
    const Made a1 = contact(0), b1 = contact(1), a2 = contact(0), b2 = contact(1);
    logbooks::import_bundle(a(), book_.set);

    store::Inventory peer;
    peer.events.devices[book_.member(0).device.id] = store::Frontier{1, a1.digest};
    DeltaPlan plan = plan_delta(a().connection, peer);
    ASSERT_EQ(plan.records.size(), 2u);
    EXPECT_EQ(plan.records.front().first, Table::grants);
    EXPECT_EQ(plan.events, in_event_order(a(), {b1.digest, a2.digest, b2.digest}));

    peer.events.devices[book_.member(0).device.id] = store::Frontier{7, std::string(64, 'a')};
    EXPECT_EQ(plan_delta(a().connection, peer).events, (std::deque<std::string>{b1.digest, b2.digest}));

    peer.events.devices[book_.member(0).device.id] = store::Frontier{2, b1.digest};
    const std::size_t before = p_.to_responder->written;
    EXPECT_EQ(error_of([&] { send_deltas(p_.initiator, a(), peer); }), "event chain fork at remote frontier");
    EXPECT_EQ(p_.to_responder->written, before);  // refused before anything is sent
}

// Events the peer holds only as stubs and wants back join the plan when
// this store holds them in full, in global order among the others and once
// each; names held here as stubs too, or not at all, are passed over.
TEST_F(DeltaExchange, PlansTheEventsThePeerHoldsAsStubs) {
    const Made a1 = contact(0), b1 = contact(1), a2 = contact(0), b2 = contact(1);
    logbooks::import_bundle(a(), book_.set);
    a().connection.execute_batch("UPDATE nodes SET stub=1 WHERE digest='" + b2.digest + "'");

    store::Inventory peer;
    peer.events.devices[book_.member(0).device.id] = store::Frontier{2, a2.digest};
    peer.events.devices[book_.member(1).device.id] = store::Frontier{2, b2.digest};
    EXPECT_EQ(plan_delta(a().connection, peer).events, std::deque<std::string>{});

    peer.stubs = {a1.digest, b1.digest, b2.digest, std::string(64, 'c')};
    EXPECT_EQ(plan_delta(a().connection, peer).events, in_event_order(a(), {a1.digest, b1.digest}));

    peer.events.devices[book_.member(0).device.id] = store::Frontier{1, a1.digest};
    peer.stubs = {a2.digest, b1.digest};
    EXPECT_EQ(plan_delta(a().connection, peer).events, in_event_order(a(), {b1.digest, a2.digest}));
}

// The first record of a message may pass the soft limit and then travels
// alone; a stored text past the hard limit ends the exchange.
TEST_F(DeltaExchange, SizeLimitsCutMessages) {
    const auto signed_text = [](std::size_t body) {
        return fmt::format(R"({{"body":"{}","signer":"{}","signature":"{}"}})", std::string(body, 'x'),
                           std::string(64, '0'), std::string(128, '0'));
    };
    logbooks::import_bundle(a(), grants());
    put_row(a(), Table::presets, std::string(64, '1'), signed_text(kDeltaSoftLimit + 10));
    put_row(a(), Table::presets, std::string(64, '2'), signed_text(10));
    DeltaPlan plan = plan_delta(a().connection, {});

    std::vector<std::size_t> presets;
    std::vector<std::size_t> grants_sent;
    std::vector<bool> more;
    for (bool again = true; again;) {
        const DeltaText built = build_sync_delta(plan, a().connection);
        EXPECT_LE(built.text.size(), kDeltaHardLimit);
        const Message m = deserialize_message(built.text);
        const Delta& d = std::get<Delta>(m);
        EXPECT_EQ(built.more, d.more);
        presets.push_back(d.bundle.presets.size());
        grants_sent.push_back(d.bundle.grants.size());
        more.push_back(d.more);
        again = d.more;
    }
    EXPECT_EQ(grants_sent, (std::vector<std::size_t>{2, 0, 0}));
    EXPECT_EQ(presets, (std::vector<std::size_t>{0, 1, 1}));
    EXPECT_EQ(more, (std::vector<bool>{true, true, false}));

    put_row(a(), Table::proofs, std::string(64, '3'), signed_text(kDeltaHardLimit));
    const std::size_t before = p_.to_responder->written;
    EXPECT_EQ(error_of([&] { send_deltas(p_.initiator, a(), {}); }), "synchronization record too large");
    EXPECT_GT(p_.to_responder->written, before);  // the deltas before it stay sent
}

// An event may wait for its predecessor in a later delta of the same
// exchange; one whose predecessor never comes fails the exchange after the
// last delta. Each delta is stored whole or not at all.
TEST_F(DeltaExchange, ReceivingHoldsBackEventsAndStoresWholeDeltas) {
    const Made first = contact(0), second = contact(0), third = contact(0);
    write_message(p_.initiator, Message(Delta{with_events({second.event}), true}));
    write_message(p_.initiator, Message(Delta{with_events({first.event}, false), false}));
    receive_deltas(p_.responder, b());
    EXPECT_EQ(events_in(b()), 2);

    contact(0);  // never sent
    write_message(p_.initiator, Message(Delta{with_events({contact(0).event}, false), false}));
    EXPECT_EQ(error_of([&] { receive_deltas(p_.responder, b()); }), "missing previous event; retry complete sync");
    EXPECT_EQ(events_in(b()), 2);

    store::SignedEvent altered = third.event;
    altered.body.timestamp = "2024-05-01T10:00:01Z";
    write_message(p_.initiator, Message(Delta{with_events({third.event}, false), true}));
    write_message(p_.initiator, Message(Delta{with_events({contact(1).event, altered}), false}));
    EXPECT_NE(error_of([&] { receive_deltas(p_.responder, b()); }), "no error");
    EXPECT_EQ(events_in(b()), 3);  // the first delta, nothing of the second

    write_message(p_.initiator, Message(Ack{"x"}));
    EXPECT_EQ(error_of([&] { receive_deltas(p_.responder, b()); }), "expected peer delta");
}

// Deltas that arrive back to back are stored together: one refused among
// them takes nothing of the ones before it with it, and nothing after it
// is stored; the store is left with no transaction open.
TEST_F(DeltaExchange, ARefusedDeltaAmongOthersKeepsTheOnesBeforeIt) {
    store::SignedEvent altered = contact(0, 3).event;
    altered.body.timestamp = "2024-05-01T10:00:01Z";
    write_message(p_.initiator, Message(Delta{with_events({contact(1, 1).event}), true}));
    write_message(p_.initiator, Message(Delta{with_events({contact(1, 2).event}, false), true}));
    write_message(p_.initiator, Message(Delta{with_events({contact(1, 4).event, altered}, false), true}));
    write_message(p_.initiator, Message(Delta{with_events({contact(1, 5).event}, false), false}));
    EXPECT_EQ(error_of([&] { receive_deltas(p_.responder, b()); }),
              "signature error: Verification equation was not satisfied");
    EXPECT_FALSE(b().connection.in_transaction());
    EXPECT_EQ(events_in(b()), 2);
    EXPECT_EQ(logbooks::sync_state_hash(b()).size(), 64u);
}

// A receive changes the connection's settings for its own commits only:
// once it ends, stored or refused, the connection syncs its commits, keeps
// its page cache and checkpoints as before.
TEST_F(DeltaExchange, AReceiveLeavesTheConnectionsSettingsAsItFoundThem) {
    const auto setting = [&](const char* name) {
        store::Statement st(b().connection, fmt::format("PRAGMA {}", name));
        st.step();
        return st.integer(0);
    };
    const char* const names[] = {"synchronous", "cache_size", "wal_autocheckpoint"};
    std::vector<std::int64_t> before;
    for (const char* name : names) before.push_back(setting(name));
    ASSERT_EQ(before[0], 2);  // FULL

    store::SignedEvent altered = contact(0, 3).event;
    altered.body.timestamp = "2024-05-01T10:00:01Z";
    write_message(p_.initiator, Message(Delta{with_events({contact(1, 1).event}), true}));
    write_message(p_.initiator, Message(Delta{with_events({contact(1, 2).event}, false), false}));
    write_message(p_.initiator, Message(Delta{with_events({contact(1, 4).event}, false), true}));
    write_message(p_.initiator, Message(Delta{with_events({altered}, false), false}));
    receive_deltas(p_.responder, b());
    EXPECT_NE(error_of([&] { receive_deltas(p_.responder, b()); }), "no error");
    EXPECT_EQ(events_in(b()), 3);
    for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(setting(names[i]), before[i]) << names[i];
}

// Large deltas are checked a piece at a time by several threads, the
// store's writer among them: every event is still checked, a bad signature
// deep inside one is refused as in a small one, and the deltas before it
// stay stored whole.
TEST_F(DeltaExchange, LargeDeltasAreCheckedWholeAndARefusalKeepsItsPlace) {
    const auto contacts = [&](std::size_t member, int count) {
        std::vector<store::SignedEvent> events;
        for (int i = 0; i < count; ++i) events.push_back(contact(member, i).event);
        return events;
    };
    std::vector<store::SignedEvent> first = contacts(1, 700), second = contacts(1, 700);
    const std::vector<store::SignedEvent> third = contacts(0, 700);
    std::vector<store::SignedEvent> bent = third;
    bent[633].signature[10] = bent[633].signature[10] == 'a' ? 'b' : 'a';
    write_message(p_.initiator, Message(Delta{with_events(first), true}));
    write_message(p_.initiator, Message(Delta{with_events(second, false), true}));
    write_message(p_.initiator, Message(Delta{with_events(bent, false), false}));
    EXPECT_EQ(error_of([&] { receive_deltas(p_.responder, b()); }),
              "signature error: Verification equation was not satisfied");
    EXPECT_EQ(events_in(b()), 1400);

    write_message(p_.initiator, Message(Delta{with_events(third, false), false}));
    receive_deltas(p_.responder, b());
    EXPECT_EQ(events_in(b()), 2100);
}

// Events held back for a missing predecessor count across the deltas of
// one exchange: the delta that takes them past the bound is refused whole.
TEST_F(DeltaExchange, HeldBackEventsAreBounded) {
    contact(0);  // never sent: everything after it waits
    std::vector<store::SignedEvent> waiting;
    for (std::size_t i = 0; i <= logbooks::kPendingEventLimit; ++i) waiting.push_back(contact(0).event);
    // Half wait after the first delta (a message holds no more); the second
    // brings one past the bound.
    const auto half = waiting.begin() + static_cast<std::ptrdiff_t>(logbooks::kPendingEventLimit / 2);
    write_message(p_.initiator, Message(Delta{with_events({waiting.begin(), half}), true}));
    write_message(p_.initiator, Message(Delta{with_events({half, waiting.end()}, false), false}));
    EXPECT_EQ(error_of([&] { receive_deltas(p_.responder, b()); }), "pending dependencies exceed 16384 events");
    EXPECT_EQ(events_in(b()), 0);

    // Few events, each as large as a contact may be: the bytes bound.
    model::Qso large = store::testing::sample_qso(1);
    for (int i = 0; i < 128; ++i) large.fields[fmt::format("XF{:03}", i)] = std::string(4096, 'x');
    contact(1);  // never sent
    std::vector<std::vector<store::SignedEvent>> deltas(1);
    for (std::size_t bytes = 0; bytes <= logbooks::kPendingJsonLimit;) {
        Made made = book_.append(1, EventType::qso_created, new_uuid_v4(), model::put_change(large));
        bytes += json::to_compact(made.event).size() + 1;
        if (deltas.back().size() == 12) deltas.emplace_back();  // a message holds no more
        deltas.back().push_back(std::move(made.event));
    }
    for (std::size_t i = 0; i < deltas.size(); ++i)
        write_message(p_.initiator, Message(Delta{with_events(std::move(deltas[i]), i == 0), i + 1 < deltas.size()}));
    EXPECT_EQ(error_of([&] { receive_deltas(p_.responder, b()); }), "pending dependencies exceed 16 MiB");
    EXPECT_EQ(events_in(b()), 0);
}

// What a faulty or hostile peer may send: each refusal keeps the whole
// message out of the store and ends the exchange with its reason.
TEST_F(DeltaExchange, RefusedDeltasStoreNothing) {
    const std::size_t stranger = book_.add_device("stranger");
    Bundle granted = grants();
    granted.grants.pop_back();  // the stranger's grant never travels
    const Made own = contact(0), foreign = contact(stranger);
    Bundle forged = granted;
    forged.events = {own.event, foreign.event};
    store::SignedEvent altered = own.event;
    altered.signature[10] = altered.signature[10] == 'a' ? 'b' : 'a';
    Bundle bent = granted;
    bent.events = {altered};
    // The same event signed again by a key that holds no grant.
    const auto [resigned, resigned_text] = store::sign_envelope_event(
        own.event.body, crypto::signing_key_from_secret(book_.member(stranger).signing_secret));
    Bundle usurped = granted;
    usurped.events = {resigned};
    // A route of a granted device, signed by a key that holds no grant.
    model::EndpointAddress endpoint;
    endpoint.id = model::endpoint_id(model::endpoint_secret_key(std::string(64, '7')));
    endpoint.addrs = {model::RelayAddress{"https://relay.example/"}};
    Bundle misrouted = granted;
    misrouted.routes.push_back(
        crypto::sign_envelope(crypto::RouteRecord{book_.context().collection, book_.member(0).device.id,
                                                  "2026-03-05T14:07:09.120Z", model::format_route_address(endpoint)},
                              book_.member(stranger).signing_secret, crypto::tag::route));
    // One byte of the event's content changed after it was signed.
    Bundle plain = granted;
    plain.events = {own.event};
    std::string bent_text = serialize_message(Message(Delta{plain, false}));
    bent_text[bent_text.find("DL1XYZ") + 5] = 'Y';

    struct Case {
        const char* name;
        std::function<void()> send;
        const char* error;
    } cases[] = {
        {"garbage", [&] { network::write_message_text(p_.initiator, "\x01not a message"); },
         "expected value at line 1 column 1"},
        {"truncated", [&] { network::write_message_text(p_.initiator, R"({"type":"delta","bundle":{"grants":[)"); },
         "EOF while parsing a list at line 1 column 36"},
        {"altered signature",
         [&] {
             write_message(p_.initiator, Message(Delta{bent, false}));
         },
         "signature error: Verification equation was not satisfied"},
        {"ungranted signer",
         [&] {
             write_message(p_.initiator, Message(Delta{forged, false}));
         },
         "event author not authorized"},
        {"altered event byte", [&] { network::write_message_text(p_.initiator, bent_text); },
         "signature error: Verification equation was not satisfied"},
        {"re-signed by an ungranted key",
         [&] {
             write_message(p_.initiator, Message(Delta{usurped, false}));
         },
         "unexpected signing key"},
        {"route re-signed by an ungranted key",
         [&] {
             write_message(p_.initiator, Message(Delta{misrouted, false}));
         },
         "route not signed by the device it describes"},
    };
    for (const auto& c : cases) {
        c.send();
        EXPECT_EQ(testing_support::full_error_of([&] { receive_deltas(p_.responder, b()); }), c.error) << c.name;
        EXPECT_EQ(events_in(b()), 0) << c.name;
        for (const Table table : {Table::grants, Table::routes})
            EXPECT_TRUE(store::list_table_ids(b().connection, table).empty()) << c.name;
    }
    // A later complete exchange repairs what it can.
    write_message(p_.initiator, Message(Delta{with_events({own.event}), false}));
    receive_deltas(p_.responder, b());
    EXPECT_EQ(events_in(b()), 1);
}

}  // namespace
}  // namespace korvale::sync
