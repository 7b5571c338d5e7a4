/*
 * Checks the JSON forms and the size limits of the records that devices exchange to synchronise.
 * The JSON tests read a text, compare the value, and for most records write it out and compare the
 * exact text, since member order and spacing are part of what is checked. Refused input goes
 * through error_of, which gives "no error" when nothing is thrown, so one comparison serves both
 * outcomes. The last test skips JSON and hands built values to the two check functions.
 */
#include "store/sync_state.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/errors.hpp"

namespace korvale::store {
namespace {

using ::testing::HasSubstr;

// The same UUID in both letter cases, to show that a device is matched by value and not by
// spelling.
const std::string kDev = "9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b";
const std::string kDevUpper = "9E8D7C6B-5A4F-4E3D-8C2B-1A0F9E8D7C6B";
const std::string kHash(64, 'a');
// These strings are built from the ones above them, which works because constants in one source
// file are initialised from top to bottom. The result is an object with sequence 3 and a hash of
// 64 letters a.
const std::string kFrontier = R"({"sequence":3,"hash":")" + kHash + "\"}";
const std::string kVector = R"({"devices":{")" + kDev + "\":" + kFrontier + "}}";

// Inventories are read from a parsed buffer here, while the other records are mostly read straight
// from text.
Inventory inventory_of(const std::string& text) { return read_inventory_buffered(json::parse_buffered(text)); }

TEST(InventoryJson, DefaultedSetsAndTheirOrder) {
    // packs stands before events in the input, yet the text written below starts with events:
    // reading takes any order, writing has a fixed one. The seven sets left out come back empty.
    const Inventory only = inventory_of(R"({"packs":[],"events":{"devices":{}}})");
    EXPECT_EQ(only, Inventory{});
    std::string out;
    serialize_inventory(only, out);
    EXPECT_EQ(out, R"({"events":{"devices":{}},"packs":[],"links":[],"presets":[],"settings":[],"routes":[],)"
                   R"("claims":[],"peer_claims":[],"proofs":[]})");

    // Descending with a repeat: two members, written ascending; case counts.
    const Inventory sets = inventory_of(R"({"events":{"devices":{}},"packs":["c","b","c"],"links":["ab","AB","a"]})");
    EXPECT_EQ(sets.packs, (IdSet{"b", "c"}));
    // Ids are compared as bytes, so capitals sort first and "AB" and "ab" stay two members.
    EXPECT_EQ(sets.links, (IdSet{"AB", "a", "ab"}));
    out.clear();
    serialize_inventory(sets, out);
    EXPECT_NE(out.find(R"("packs":["b","c"],"links":["AB","a","ab"])"), std::string::npos);

    // Stubs only when there are some, last.
    Inventory stubbed;
    // An inventory without stubs leaves the member out altogether, as the exact text above shows.
    stubbed.stubs = {"s"};
    out.clear();
    serialize_inventory(stubbed, out);
    EXPECT_THAT(out, ::testing::EndsWith(R"("proofs":[],"stubs":["s"]})"));
    EXPECT_EQ(inventory_of(out), stubbed);

    // Positional: events and packs at least, ten values at most.
    EXPECT_EQ(inventory_of(R"([{"devices":{}},["x"]])").packs, (IdSet{"x"}));
    // The position alone decides the set: the ninth value is proofs and the tenth is stubs.
    EXPECT_EQ(inventory_of(R"([{"devices":{}},[],[],[],[],[],[],[],["p"]])").proofs, (IdSet{"p"}));
    EXPECT_EQ(inventory_of(R"([{"devices":{}},[],[],[],[],[],[],[],[],["s"]])").stubs, (IdSet{"s"}));
    // In turn: one value where two are needed, eleven where ten is the limit, packs missing, a
    // null that does not count as an absent set, and a number in place of an id.
    for (std::string bad :
         {R"([{"devices":{}}])", R"([{"devices":{}},[],[],[],[],[],[],[],[],[],[]])", R"({"events":{"devices":{}}})",
          R"({"events":{"devices":{}},"packs":[],"links":null})", R"({"events":{"devices":{}},"packs":[1]})"})
        EXPECT_NE(testing::error_of([&] { inventory_of(bad); }), "no error") << bad;
    EXPECT_EQ(testing::error_of([] { inventory_of(R"({"events":{"devices":{}}})"); }), "missing field `packs`");
}

TEST(KnowledgeVectorJson, DevicesAreKeyedByUuid) {
    // Named twice in two text forms: one member, the frontier given last.
    const auto v = json::from_text<KnowledgeVector>(
        R"({"devices":{")" + kDevUpper + R"(":{"sequence":1,"hash":"x"},")" + kDev + "\":" + kFrontier + "}}");
    ASSERT_EQ(v.devices.size(), 1u);
    // The upper-case key came first with sequence 1; the lower-case one names the same device and
    // replaces its frontier with sequence 3.
    EXPECT_EQ(v.devices.begin()->second, (Frontier{3, kHash}));
    EXPECT_EQ(json::to_compact(v), kVector);  // key written lower case
    EXPECT_EQ(json::from_buffered<KnowledgeVector>(json::parse_buffered(kVector)), v);

    // The fourth text repeats the devices member itself, which is an error, unlike a repeated key
    // inside the map. The last two are positional forms with no value and with two, where exactly
    // one is taken.
    for (const std::string& bad :
         std::vector<std::string>{R"({"devices":{"rig":)" + kFrontier + "}}", R"({"devices":[]})",
                                  R"({"devices":null})", R"({"devices":{},"devices":{}})", "[]", R"([{},{}])"})
        EXPECT_NE(testing::error_of([&] { json::from_text<KnowledgeVector>(bad); }), "no error") << bad;
    EXPECT_EQ(json::from_text<KnowledgeVector>("[{}]"), KnowledgeVector{});
}

TEST(FrontierJson, SequenceIsAnUnsignedInteger) {
    // The direct reader and the buffered one must agree on the positional form.
    EXPECT_EQ(json::from_text<Frontier>(R"([4,"h"])"), (Frontier{4, "h"}));
    EXPECT_EQ(json::from_buffered<Frontier>(json::parse_buffered(R"([4,"h"])")), (Frontier{4, "h"}));
    EXPECT_EQ(json::from_text<Frontier>(R"({"hash":"h","sequence":0})").sequence, 0u);
    // 1e3 is refused although it equals 1000, because the way the number is written counts. The
    // two arrays are one value short and one too long.
    for (std::string bad : {R"({"sequence":-1,"hash":"h"})", R"({"sequence":2.5,"hash":"h"})",
                            R"({"sequence":1e3,"hash":"h"})", R"([4])", R"([4,"h",1])"})
        EXPECT_NE(testing::error_of([&] { json::from_text<Frontier>(bad); }), "no error") << bad;
}

// Every record refuses a member it does not know and a member given twice,
// naming it; the devices map is data, where a repeat is no error.
TEST(SyncStateJson, ExtraAndRepeatedMembersAreRefusedInEveryRecord) {
    // Each text stops before its outer closing brace, so that the loop can add a member and then
    // close it. kVector is complete in itself, and the brace still missing belongs to the record
    // around it.
    const std::string sync = R"({"device":")" + kDev + R"(","state_hash":"h","confirmed_at":1,"confirmed":)" + kVector;
    const std::string peer = R"({"device":")" + kDev + R"(","address":"10.0.0.2:7357")";
    const std::string ticket = R"({"protocol":"korvale/mesh/15","address":"a","context":{"collection":")" + kDev +
                               R"(","authority":"k"},"server":{"id":")" + kDev +
                               R"(","name":"rig","signing_key":"s","transport_key":"t"},"token":"x","expires":9)";
    // These two constants are whole objects, so their last character, the closing brace, is cut
    // off.
    const std::string frontier = kFrontier.substr(0, kFrontier.size() - 1);
    const std::string vector = kVector.substr(0, kVector.size() - 1);
    const std::string inventory = R"({"events":{"devices":{}},"packs":[])";
    struct Case {
        const char* record;
        std::function<void(const std::string&)> read;
        std::string open;  // the record's text without its closing brace
        const char* repeated;
    } cases[] = {
        {"Frontier", [](const std::string& t) { json::from_text<Frontier>(t); }, frontier, R"("hash":"b")"},
        {"KnowledgeVector", [](const std::string& t) { json::from_text<KnowledgeVector>(t); }, vector,
         R"("devices":{})"},
        {"Inventory", [](const std::string& t) { inventory_of(t); }, inventory, R"("packs":[])"},
        {"PeerSync", [](const std::string& t) { read_peer_sync_str(t); }, sync, R"("confirmed_at":1)"},
        {"Peer", [](const std::string& t) { read_peer_str(t); }, peer, R"("address":"b")"},
        {"Ticket", [](const std::string& t) { read_ticket_str(t); }, ticket, R"("token":"x")"},
    };
    for (const Case& k : cases) {
        // The unchanged text has to read first; otherwise the two refusals below could come from a
        // mistake in the sample instead of the added member.
        EXPECT_EQ(testing::error_of([&] { k.read(k.open + "}"); }), "no error") << k.record;
        EXPECT_THAT(testing::error_of([&] { k.read(k.open + R"(,"extra":1})"); }), HasSubstr("unknown field `extra`"))
            << k.record;
        // Takes the name between the first two quotes: in "hash":"b" the second quote is at index
        // 5, so four characters from index 1 give hash.
        const std::string key = std::string(k.repeated).substr(1, std::string(k.repeated).find('"', 1) - 1);
        EXPECT_THAT(testing::error_of([&] { k.read(k.open + "," + k.repeated + "}"); }),
                    HasSubstr("duplicate field `" + key + "`"))
            << k.record;
    }
}

TEST(PeerSyncJson, CompactRowsAndWholeTexts) {
    // confirmed_at is signed, so a negative time has to survive writing and reading.
    const PeerSync empty{*parse_uuid(kDev), kHash, -5, {}};
    const std::string row = write_peer_sync_json(empty);
    EXPECT_EQ(row, R"({"device":")" + kDev + R"(","state_hash":")" + kHash +
                       R"(","confirmed_at":-5,"confirmed":{"devices":{}}})");
    // White space around the record is allowed, while one stray letter after it is an error, as
    // checked below.
    EXPECT_EQ(read_peer_sync_str(" " + row + "\r\n\t"), empty);
    // The positional form with an upper-case UUID gives an equal value.
    EXPECT_EQ(read_peer_sync_str(R"([")" + kDevUpper + R"(",")" + kHash + R"(",-5,{"devices":{}}])"), empty);
    EXPECT_NE(testing::error_of([&] { read_peer_sync_str(row + "x"); }), "no error");

    const Peer peer{*parse_uuid(kDev), "p2p:abc"};
    EXPECT_EQ(write_peer_json(peer), R"({"device":")" + kDev + R"(","address":"p2p:abc"})");
    EXPECT_EQ(read_peer_str(R"([")" + kDev + R"(","p2p:abc"])"), peer);
    EXPECT_NE(testing::error_of([&] { read_peer_str(R"([")" + kDev + R"("])"); }), "no error");
}

TEST(TicketJson, PrettyTextReadsBack) {
    Ticket t;
    t.protocol = "korvale/mesh/15";
    t.address = "192.168.1.5:7357";
    t.context = Context{*parse_uuid(kDev), std::string(64, 'c')};
    t.server = crypto::Device{*parse_uuid(kDev), "rig", std::string(64, 'd'), std::string(64, 'e')};
    t.token = kHash;
    t.expires = -1;
    const std::string text = serialize_ticket(t);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("{\n  \"protocol\": \"korvale/mesh/15\",\n  \"address\": ", 0), 0u);
    EXPECT_NE(text.find("\n  \"context\": {\n    \"collection\": "), std::string::npos);
    // The brace straight after the number shows that expires is the last member of the outer
    // object.
    EXPECT_NE(text.find("\n  \"expires\": -1\n}"), std::string::npos);
    EXPECT_EQ(read_ticket_str("\n\n" + text + "\n\n"), t);
    EXPECT_NE(testing::error_of([&] { read_ticket_str(text + "\n."); }), "no error");
    std::string exponent = text;
    // The search has to run from the end: the UUID in the text also contains "-1", in its last
    // group, and would be hit first from the front. The text then ends in 1e9, a whole number in
    // floating point form.
    exponent.replace(exponent.rfind("-1"), 2, "1e9");
    EXPECT_THAT(testing::error_of([&] { read_ticket_str(exponent); }), HasSubstr("invalid type: floating point"));
}

TEST(SyncStateChecks, KnowledgeVectorAndInventoryLimits) {
    const auto vector_of = [](std::size_t devices, std::uint64_t sequence, std::string hash) {
        KnowledgeVector v;
        // Each key is a new random UUID, so the map ends up with as many members as asked for.
        for (std::size_t i = 0; i < devices; ++i) v.devices[new_uuid_v4()] = Frontier{sequence, hash};
        return v;
    };
    // Each limit is tried on both sides: 64 and 65 devices, sequences 2,000,000 and 2,000,001, and
    // 0 below the lowest. The 65 devices with bad frontiers break two rules and get the size
    // error, so the count is checked before the content.
    struct Case {
        const char* name;
        KnowledgeVector vector;
        const char* error;
    } vectors[] = {
        {"empty", {}, "no error"},
        {"64 devices", vector_of(64, 1, kHash), "no error"},
        {"65 devices", vector_of(65, 1, kHash), "knowledge vector too large"},
        {"65 devices with bad frontiers", vector_of(65, 0, ""), "knowledge vector too large"},
        {"upper-case hash, last sequence", vector_of(1, 2'000'000, std::string(64, 'F')), "no error"},
        {"sequence 0", vector_of(1, 0, kHash), "invalid knowledge vector frontier"},
        {"sequence 2,000,001", vector_of(1, 2'000'001, kHash), "invalid knowledge vector frontier"},
        {"hash of 63", vector_of(1, 1, std::string(63, 'a')), "invalid knowledge vector frontier"},
        {"hash not hex", vector_of(1, 1, std::string(63, 'a') + "g"), "invalid knowledge vector frontier"},
    };
    for (const Case& k : vectors) {
        EXPECT_EQ(testing::error_of([&] { check_knowledge_vector(k.vector); }), k.error) << k.name;
        // An inventory holding the same vector must give the very same message, so check_inventory
        // has to apply the vector's rules too.
        Inventory inv;
        inv.events = k.vector;
        EXPECT_EQ(testing::error_of([&] { check_inventory(inv); }), k.error) << k.name;
    }

    const auto ids = [](std::size_t n) {
        IdSet s;
        // Padding to 64 hex digits makes valid, distinct ids: 10 becomes 63 zeros and an a.
        for (std::size_t i = 0; i < n; ++i) s.insert(fmt::format("{:064x}", i));
        return s;
    };
    // These sizes are the largest allowed, which the first check shows by passing and the loop by
    // adding one more.
    Inventory full;
    full.packs = ids(64);
    full.links = ids(256);
    full.presets = ids(8192);
    full.settings = ids(4096);
    full.routes = ids(4096);
    full.claims = full.peer_claims = full.proofs = ids(10000);
    EXPECT_EQ(testing::error_of([&] { check_inventory(full); }), "no error");
    // Pointers to members let one loop body try the sets in turn.
    for (IdSet Inventory::*set :
         {&Inventory::packs, &Inventory::links, &Inventory::presets, &Inventory::settings, &Inventory::routes,
          &Inventory::claims, &Inventory::peer_claims, &Inventory::proofs}) {
        // Only the current set goes over its limit. The id of 64 letters f is valid and cannot be
        // among the counted ones, so the insert does add a member and size is the only rule
        // broken.
        Inventory over = full;
        (over.*set).insert(std::string(64, 'f'));
        EXPECT_EQ(testing::error_of([&] { check_inventory(over); }), "inventory too large");
        // Here the sets are otherwise empty, so the 65-character id is the only thing wrong.
        Inventory bad;
        (bad.*set).insert(std::string(65, 'a'));
        EXPECT_EQ(testing::error_of([&] { check_inventory(bad); }), "invalid inventory hash");
    }
    // The vector first, then the sizes, then the ids.
    Inventory both = full;
    // packs now has 65 members, one of them malformed, so two rules are broken and the size error
    // must win.
    both.packs.insert("short");
    EXPECT_EQ(testing::error_of([&] { check_inventory(both); }), "inventory too large");
    // With a third rule broken, the vector's error takes over from the size error.
    both.events = vector_of(65, 1, kHash);
    EXPECT_EQ(testing::error_of([&] { check_inventory(both); }), "knowledge vector too large");
}

}  // namespace
}  // namespace korvale::store
