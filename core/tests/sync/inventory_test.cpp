// The local inventory from a logbook's tables, and a peer's inventory as it
// arrives in a sync message, held to the same bounds.
#include "sync/inventory.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "projection/append.hpp"
#include "projection/chain_heads.hpp"
#include "projection/support/projection_db.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"
#include "sync/message.hpp"

namespace korvale::sync {
namespace {

using projection::testing::Made;
using store::Table;

// Sixty-four lowercase hex digits, padded with zeros: id_of(10) is sixty-two zeros and then 0a.
// The padding gives the ids the length of a hash and makes their string order the order of the
// numbers, which the test of the stub bound relies on.
std::string id_of(std::size_t i) { return fmt::format("{:064x}", i); }

// Two ways to shape what build_inventory reads: admit() appends real events, from which the
// frontiers come, while put_rows() fills an id table directly with rows whose content is just an
// empty object.
class BuildInventory : public projection::testing::ProjectionDb {
protected:
    // Appends the events as one batch in a transaction of its own and commits it, so the caller
    // must not hold a transaction open.
    void admit(const std::vector<Made>& events) {
        store::Transaction tx(c(), store::Transaction::Kind::immediate);
        projection::append_event(c(), projection::testing::batch_of(events), nullptr);
        tx.commit();
    }
    // Rows written straight into a table, past the store's own caps.
    void put_rows(Table table, std::size_t count, const std::string& odd = "") {
        // Ids start at 0 on every call, so a second call on a table that still has rows would
        // repeat them. `odd` comes on top of `count`: 2 rows and an odd one make 3.
        for (std::size_t i = 0; i < count; ++i) put_row(table, id_of(i));
        if (!odd.empty()) put_row(table, odd);
    }
    void put_row(Table table, const std::string& id) {
        // A table name cannot be bound as a parameter, so it is formatted into the statement; the
        // doubled braces come out as {}.
        store::Statement s(c(), fmt::format("INSERT INTO {} (id, json) VALUES (?, '{{}}')", store::table_name(table)));
        s.bind(1, std::string_view(id));
        s.step();
    }
};

// Frontiers only of devices that wrote; every table but grants and
// revocations by its ids; the local inventory reads back from a message.
TEST_F(BuildInventory, FrontiersAndTableIds) {
    EXPECT_EQ(build_inventory(c()), store::Inventory{});
    add_device();  // granted, never wrote
    // The first device makes both events, a before b, so its frontier is sequence 2 with b's
    // digest.
    Made a = create(0, new_uuid_v4()), b = create(0, new_uuid_v4());
    admit({a, b});
    // Uppercase hex digits are accepted too, and the id comes back in the case it was stored in.
    put_rows(Table::presets, 2, std::string(64, 'F'));
    put_rows(Table::proofs, 1);

    const store::Inventory inventory = build_inventory(c());
    // The device that never wrote must be missing here altogether; an entry for it with sequence 0
    // would fail the comparison.
    store::KnowledgeVector expected;
    expected.devices[book_.member(0).device.id] = store::Frontier{2, b.digest};
    EXPECT_EQ(inventory.events, expected);
    EXPECT_EQ(inventory.presets, (store::IdSet{id_of(0), id_of(1), std::string(64, 'F')}));
    EXPECT_EQ(inventory.proofs, (store::IdSet{id_of(0)}));
    EXPECT_TRUE(inventory.packs.empty() && inventory.links.empty() && inventory.settings.empty() &&
                inventory.routes.empty() && inventory.claims.empty() && inventory.peer_claims.empty());
    EXPECT_EQ(projection::local_knowledge_vector(c()), expected);

    Message sent = Sync{std::string(kMeshProtocol), book_.set.grants.front(), inventory};
    EXPECT_EQ(serialize_message(sent).find("stubs"), std::string::npos) << "no stubs, no member";
    EXPECT_EQ(deserialize_message(serialize_message(sent)), sent);
    // With a stub present the member is written, and must survive the round trip like the rest.
    std::get<Sync>(sent).inventory.stubs = {id_of(7)};
    EXPECT_EQ(deserialize_message(serialize_message(sent)), sent);
}

// The stubs whose content the last rebuild found wanted, the first ones
// alone past the bound.
TEST_F(BuildInventory, WantedStubsUpToTheBound) {
    std::vector<std::string> wanted;
    // The <= makes one id more than the bound.
    for (std::size_t i = 0; i <= store::kMaxInventoryStubs; ++i) wanted.push_back(id_of(i));
    store::put_meta(c(), store::meta_key::wanted_stubs, wanted);
    // Too many wanted stubs are cut to the bound, not refused as too many rows of packs or links
    // are, so the build still succeeds.
    const store::IdSet stubs = build_inventory(c()).stubs;
    EXPECT_EQ(stubs.size(), store::kMaxInventoryStubs);
    // The set is sorted, so its last id shows which one was dropped: the highest number.
    EXPECT_EQ(*stubs.rbegin(), id_of(store::kMaxInventoryStubs - 1));
}

// A logbook past a bound cannot build its own inventory: the same texts as
// for a peer's.
TEST_F(BuildInventory, OwnBoundsRefuseTheBuild) {
    // `rows` counts the well-formed ids and `odd` adds one more. The two odd ids fail differently:
    // one has 64 characters but ends in g, which is no hex digit, the other is too short.
    struct Case {
        Table table;
        std::size_t rows;
        std::string odd;
        const char* error;
    } cases[] = {
        {Table::packs, 64, "", "no error"},
        {Table::packs, 65, "", "inventory too large"},
        {Table::links, 256, "", "no error"},
        {Table::links, 257, "", "inventory too large"},
        {Table::routes, 1, std::string(63, 'a') + "g", "invalid inventory hash"},
        {Table::claims, 0, "short", "invalid inventory hash"},
    };
    for (const Case& k : cases) {
        c().execute_batch(fmt::format("DELETE FROM {}", store::table_name(k.table)));
        put_rows(k.table, k.rows, k.odd);
        EXPECT_EQ(testing_support::error_of([&] { (void)build_inventory(c()); }), k.error)
            << store::table_name(k.table) << " " << k.rows;
        // Rows left here would decide the next case: 65 packs would make the build with 256 links
        // fail, though that one expects no error.
        c().execute_batch(fmt::format("DELETE FROM {}", store::table_name(k.table)));
    }
    Made a = create(0, new_uuid_v4());
    admit({a});
    // Sets the sequence in place, one past the highest accepted value of 2000000, which would
    // otherwise take that many events to reach.
    c().execute_batch("UPDATE nodes SET sequence=2000001");
    EXPECT_EQ(testing_support::error_of([&] { (void)build_inventory(c()); }), "invalid knowledge vector frontier");
}

// A peer's inventory: what the reader refuses, then what the bounds refuse.
TEST(PeerInventory, ReaderAndBounds) {
    const std::string hash(64, 'a');
    // The sequence is pasted in as raw JSON, not as a number, so that cases can send -1 or 1.5.
    const auto frontier = [&](const std::string& device, const std::string& sequence, const std::string& h) {
        return "\"" + device + R"(":{"sequence":)" + sequence + R"(,"hash":")" + h + "\"}";
    };
    // The index fills the last twelve digits of the UUID, so n entries are n different devices and
    // none replaces another.
    const auto devices = [&](std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out += (i ? "," : "") + frontier(fmt::format("00000000-0000-4000-8000-{:012x}", i), "1", hash);
        return R"({"devices":{)" + out + "}}";
    };
    const auto one = [&](const std::string& sequence, const std::string& h,
                         const std::string& device = "0f8fad5b-d9cb-469f-a165-70867728950e") {
        return R"({"devices":{)" + frontier(device, sequence, h) + "}}";
    };
    // ids(2, "x") gives id 0, id 1 and then x. The extra id can repeat an earlier one or be
    // malformed.
    const auto ids = [](std::size_t n, const std::string& extra = "") {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += (i ? ",\"" : "\"") + id_of(i) + "\"";
        if (!extra.empty()) out += (n ? ",\"" : "\"") + extra + "\"";
        return "[" + out + "]";
    };
    // `rest` must bring its own leading comma, since it is pasted directly after the packs.
    const auto inv = [](const std::string& events, const std::string& packs, const std::string& rest = "") {
        return R"({"events":)" + events + R"(,"packs":)" + packs + rest + "}";
    };
    // Bounds count different ids: 64 ids and a repeat of id 3 are still 64 and pass. The count
    // comes before the form: 64 ids and "x" are 65, so the outcome is the size error, not the
    // invalid hash.
    struct Case {
        std::string inventory;
        std::string outcome;
    } cases[] = {
        {inv(devices(0), "[]"), "ok"},
        {inv(devices(64), "[]"), "ok"},
        {inv(devices(65), "[]"), "knowledge vector too large"},
        {inv(one("1", hash), "[]"), "ok"},
        {inv(one("2000000", std::string(64, 'F')), "[]"), "ok"},
        {inv(one("0", hash), "[]"), "invalid knowledge vector frontier"},
        {inv(one("2000001", hash), "[]"), "invalid knowledge vector frontier"},
        {inv(one("1", std::string(63, 'a')), "[]"), "invalid knowledge vector frontier"},
        {inv(one("1", std::string(65, 'a')), "[]"), "invalid knowledge vector frontier"},
        {inv(one("-1", hash), "[]"), "invalid value: integer `-1`, expected u64"},
        {inv(one("1.5", hash), "[]"), "invalid type: floating point `1.5`, expected u64"},
        {inv(one("1", hash, "abcde"), "[]"),
         "UUID parsing failed: invalid length: expected length 32 for simple "
         "format, found 5"},
        {inv(R"({"devices":{},"extra":1})", "[]"), "unknown field `extra`, expected `devices`"},
        {inv("{}", "[]"), "missing field `devices`"},
        {inv(devices(0), ids(64)), "ok"},
        {inv(devices(0), ids(65)), "inventory too large"},
        {inv(devices(0), ids(64, id_of(3))), "ok"},
        {inv(devices(0), ids(64, "x")), "inventory too large"},
        {inv(devices(0), ids(3, std::string(63, 'a') + "g")), "invalid inventory hash"},
        {inv(devices(0), "[]", R"(,"links":)" + ids(257)), "inventory too large"},
        {inv(devices(0), "[]", R"(,"proofs":)" + ids(10000)), "ok"},
        {inv(devices(0), "[]", R"(,"proofs":)" + ids(10001)), "inventory too large"},
        {inv(devices(0), "[]", R"(,"stubs":)" + ids(10000)), "ok"},
        {inv(devices(0), "[]", R"(,"stubs":)" + ids(10001)), "inventory too large"},
        {inv(devices(0), "[]", R"(,"stubs":)" + ids(1, "short")), "invalid inventory hash"},
        {inv(devices(0), "[]", R"(,"grants":[])"),
         "unknown field `grants`, expected one of `events`, `packs`, `links`, `presets`, `settings`, `routes`, "
         "`claims`, `peer_claims`, `proofs`, `stubs`"},
        {R"({"events":{"devices":{}}})", "missing field `packs`"},
        {inv(devices(0), "[1]"), "invalid type: integer `1`, expected a string"},
    };
    // The message around the inventory stays valid and the same in every case, so the outcome
    // depends on the inventory alone. Its closing brace is added in the loop.
    const std::string head = R"({"type":"inventory","metadata":{"grants":[],"revocations":[],"events":[],"packs":[]},)"
                             R"("inventory":)";
    for (const Case& k : cases) {
        // Whichever call throws first gives the text. A sequence of -1 is no u64 and gets the
        // reader's type error, while 0 is one and is refused as a frontier.
        const std::string got = testing_support::error_of(
            [&] {
                const Message m = deserialize_message(head + k.inventory + "}");
                store::check_inventory(std::get<InventoryReply>(m).inventory);
            },
            "ok");
        // The longest inventories hold 10001 ids of 67 characters each with quotes and comma, so a
        // failure prints just the start.
        EXPECT_EQ(got, k.outcome) << k.inventory.substr(0, 200);
    }
}

}  // namespace
}  // namespace korvale::sync
