// Sync messages: every kind written and read back in both forms, and one
// table of documents with the exact outcome of the reader.
#include "sync/message.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/support/logbook.hpp"
#include "support/error_of.hpp"

namespace korvale::sync {
namespace {

const std::string kId = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kHash = std::string(64, 'a');
// These texts are laid out exactly as the writer lays them out, because the expected messages
// below embed them and are compared byte for byte. A change in member order or spacing here breaks
// those comparisons.
const std::string kDevice = R"({"id":")" + kId + R"(","name":"rig","signing_key":")" + std::string(64, 'b') +
                            R"(","transport_key":")" + std::string(64, 'c') + R"("})";
const std::string kGrant = R"({"body":{"collection":")" + kId + R"(","device":)" + kDevice + R"(},"signer":")" +
                           std::string(64, 'd') + R"(","signature":")" + std::string(128, 'e') + R"("})";
// Four of the eleven sections a written bundle has. The reader takes the absent ones as empty, so
// this reads equal to a default Bundle, but it is not what the writer gives for one.
const std::string kBundle = R"({"grants":[],"revocations":[],"events":[],"packs":[]})";
const std::string kInventory = R"({"events":{"devices":{}},"packs":[]})";
const std::string kContext = R"({"collection":")" + kId + R"(","authority":")" + kHash + R"("})";

// Read from the same text that the expected messages embed, so the value and its JSON cannot drift
// apart.
crypto::Device device() { return json::from_text<crypto::Device>(kDevice); }
store::SignedGrant grant() { return json::from_text<store::SignedGrant>(kGrant); }

// "ok" stands for a message that was read, the error text for one that was refused, so a table
// needs one column for both.
std::string outcome(const std::string& input) {
    return testing_support::error_of([&] { (void)deserialize_message(input); }, "ok");
}

// The same message as an array: its kind, then the member values in order.
std::string array_form(const std::string& object_text) {
    // Works on the object form with "type" first, as the writer puts it, for the kind must be the
    // first element: {"type":"ack","state_hash":"x"} becomes ["ack","x"].
    const json::Value tree = json::parse_buffered(object_text);
    std::vector<json::Value> items;
    for (const json::Member& m : tree.members()) items.push_back(m.value);
    return json::write_compact(json::Value::array(std::move(items)));
}

// The same message with "type" last.
std::string tag_last(const std::string& object_text) {
    json::Value tree = json::parse_buffered(object_text);
    auto& members = tree.members();
    // Moves the first member to the end and keeps the order of the rest: type, bundle, more
    // becomes bundle, more, type. It needs an object with at least one member, and "type" as the
    // first.
    std::rotate(members.begin(), members.begin() + 1, members.end());
    return json::write_compact(tree);
}

TEST(SyncMessage, EveryKindWritesTypeFirstAndReadsBackInBothForms) {
    store::Bundle metadata;
    metadata.grants.push_back(grant());
    store::Inventory inventory;
    // One device and one pack, so that the round trip covers filled containers and not just empty
    // ones.
    inventory.events.devices[*parse_uuid(kId)] = store::Frontier{7, kHash};
    inventory.packs = {kHash};
    store::SignedRevocation revocation;
    revocation.body = crypto::Revocation{*parse_uuid(kId), *parse_uuid(kId), 3, std::nullopt};
    revocation.signer = std::string(64, 'd');
    revocation.signature = std::string(128, 'e');

    // An empty expected text marks a message whose exact bytes are not spelled out; the checks in
    // the loop still hold for it. The byte lists include an empty one and the ends of the range, 0
    // and 255. An absent address is written as null, while an absent logbook name in `paired` is
    // not written at all.
    const std::vector<std::pair<Message, std::string>> cases = {
        {PairCodeRequest{device(), {1, 2, 255}, std::nullopt},
         R"({"type":"pair_code_request","device":)" + kDevice + R"(,"exchange":[1,2,255],"address":null})"},
        {PairCodeExchange{{}, {0}}, R"({"type":"pair_code_exchange","exchange":[],"proof":[0]})"},
        {PairCodeProof{{9, 8}}, R"({"type":"pair_code_proof","proof":[9,8]})"},
        {Pair{std::string(kMeshProtocol), kHash, device(), "10.0.0.2:7357"},
         R"({"type":"pair","protocol":"korvale/mesh/15","token":")" + kHash + R"(","device":)" + kDevice +
             R"(,"address":"10.0.0.2:7357"})"},
        {PairRequest{std::string(kMeshProtocol), device(), std::nullopt},
         R"({"type":"pair_request","protocol":"korvale/mesh/15","device":)" + kDevice + R"(,"address":null})"},
        {Paired{json::from_text<store::Context>(kContext), {grant(), grant()}, std::nullopt},
         R"({"type":"paired","context":)" + kContext + R"(,"grants":[)" + kGrant + "," + kGrant + "]}"},
        {Sync{std::string(kMeshProtocol), grant(), inventory}, ""},
        {InventoryReply{metadata, inventory}, ""},
        {Delta{store::Bundle{}, true}, ""},
        {Delta{store::Bundle{}, false}, ""},
        {Ack{"h\"\n"}, R"({"type":"ack","state_hash":"h\"\n"})"},
        {Revoked{revocation}, ""},
        {ErrorReply{"request rejected; check peer authorization, protocol and event history"},
         R"({"type":"error","message":"request rejected; check peer authorization, protocol and event history"})"},
    };
    for (const auto& [message, expected] : cases) {
        const std::string text = serialize_message(message);
        SCOPED_TRACE(text);
        if (!expected.empty()) {
            EXPECT_EQ(text, expected);
        }
        // rfind with position 0 matches only at the start of the text, so this proves that "type"
        // is the first member, which array_form and tag_last rely on below.
        EXPECT_EQ(text.rfind(R"({"type":")" + std::string(message_kind(message)) + "\"", 0), 0u);
        // Parsing and writing again gives the same bytes, so the text is already compact and its
        // members keep their order through the tree.
        EXPECT_EQ(json::write_compact(json::parse_buffered(text)), text);
        EXPECT_EQ(deserialize_message(text), message);
        EXPECT_EQ(deserialize_message(tag_last(text)), message);
        EXPECT_EQ(deserialize_message(array_form(text)), message);
        // Whitespace around the document is no trailing data; any other character there is
        // refused, as the rows in RefusedDocuments show.
        EXPECT_EQ(deserialize_message(" \t\r\n" + text + " \n"), message);
    }
    // Every section of a delta's bundle is written, more always.
    EXPECT_EQ(serialize_message(Message(Delta{})),
              R"({"type":"delta","bundle":{"grants":[],"revocations":[],"events":[],"packs":[],"links":[],)"
              R"("presets":[],"settings":[],"routes":[],"claims":[],"peer_claims":[],"proofs":[]},"more":false})");
}

// A kind alone is not taken: it would be copied whole into a Message.
template <class K>
concept Serializable = requires(const K& k) {
    // True when the call compiles for a K, without running it.
    serialize_message(k);
};
// The second half guards the first: if serialize_message could not be called at all, the refusal
// of Delta would hold for the wrong reason.
static_assert(!Serializable<Delta> && Serializable<Message>);

TEST(SyncMessage, AbsentAddressAndMoreReadAsNone) {
    // The one value that a left-out address and an explicit null must both give.
    const auto none = PairCodeRequest{device(), {1}, std::nullopt};
    EXPECT_EQ(deserialize_message(R"({"type":"pair_code_request","device":)" + kDevice + R"(,"exchange":[1]})"),
              Message(none));
    EXPECT_EQ(deserialize_message(R"({"exchange":[1],"address":null,"device":)" + kDevice +
                                  R"(,"type":"pair_code_request"})"),
              Message(none));
    // `pair_request` and `pair` may leave the address off the end of the array.
    // `pair_code_request` may not: RefusedDocuments has the same shortened form refused for having
    // 2 of 3 elements.
    EXPECT_EQ(deserialize_message(R"(["pair_request","korvale/mesh/15",)" + kDevice + "]"),
              Message(PairRequest{"korvale/mesh/15", device(), std::nullopt}));
    // The reader takes any string as protocol and token; whether they are acceptable is not
    // decided while reading.
    EXPECT_EQ(deserialize_message(R"(["pair","p","t",)" + kDevice + "]"),
              Message(Pair{"p", "t", device(), std::nullopt}));
    // Here the bundle comes before the kind is known, and `more` is left out, which reads as
    // false.
    EXPECT_EQ(deserialize_message(R"({"bundle":)" + kBundle + R"(,"type":"delta"})"), Message(Delta{}));
    EXPECT_EQ(deserialize_message(R"(["delta",)" + kBundle + "]"), Message(Delta{}));
    EXPECT_EQ(deserialize_message(R"({"type":"ack","state\u005fhash":"x"})"), Message(Ack{"x"}));
    EXPECT_EQ(deserialize_message(R"(["ack","abc"])"), Message(Ack{"abc"}));
}

// `paired` is context and grants alone, written and read so byte for byte;
// the log's name that earlier versions sent beside them, as a member or a
// third element, is still read, and named in no error text.
TEST(SyncMessage, PairedIsContextAndGrantsAndTheEarlierNameStillReads) {
    const store::Context context = json::from_text<store::Context>(kContext);
    const std::string object = R"({"type":"paired","context":)" + kContext + R"(,"grants":[)" + kGrant + "]}";
    const std::string array = R"(["paired",)" + kContext + ",[" + kGrant + "]]";
    const Message plain(Paired{context, {grant()}, std::nullopt});
    EXPECT_EQ(serialize_message(plain), object);
    EXPECT_EQ(deserialize_message(object), plain);
    EXPECT_EQ(deserialize_message(array), plain);
    // Ties the helper to the array written out by hand, so that the tests using array_form check
    // the real form.
    EXPECT_EQ(array_form(object), array);

    // The name has letters outside ASCII, which must come through both forms unchanged.
    const Message named(Paired{context, {grant()}, "Zawody Łódź"});
    EXPECT_EQ(deserialize_message(R"({"type":"paired","context":)" + kContext + R"(,"grants":[)" + kGrant +
                                  R"(],"logbook":"Zawody Łódź"})"),
              named);
    EXPECT_EQ(deserialize_message(R"(["paired",)" + kContext + ",[" + kGrant + R"(],"Zawody Łódź"])"), named);
    EXPECT_EQ(deserialize_message(R"({"type":"paired","logbook":null,"context":)" + kContext + R"(,"grants":[]})"),
              Message(Paired{context, {}, std::nullopt}));
    // The name is read but not written, so a named message does not survive a round trip: it is
    // written as the same bytes as the plain one.
    EXPECT_EQ(serialize_message(named), object);

    EXPECT_EQ(outcome(R"({"type":"paired","context":)" + kContext + R"(,"grants":[],"x":1})"),
              "unknown field `x`, expected `context` or `grants`");
    // The length leaves out the kind, so the context alone counts as 1. The text asks for 2
    // elements although a third is accepted.
    EXPECT_EQ(outcome(R"(["paired",)" + kContext + "]"),
              "invalid length 1, expected struct variant Message::Paired with 2 elements");
}

// A delta laid out as the writer lays it out is read from its bytes, any
// other layout through the tree that holds a message until its kind is
// known: both give the same message, and a delta either refuses is refused
// in the tree reader's words.
TEST(SyncMessage, WrittenDeltasReadAsThroughTheTree) {
    // A book with real events, so that the readers have filled sections to agree on and not just
    // empty lists.
    store::testing::Logbook book;
    book.add_device("dev0");
    for (int i = 0; i < 3; ++i)
        book.append(0, store::EventType::qso_created, new_uuid_v4(), model::put_change(store::testing::sample_qso(i)));
    // Reads straight into a Message through the tree; deserialize_message is measured against this
    // one.
    const auto general = [](const std::string& text) { return json::from_bytes<Message>(text); };
    for (const bool more : {true, false}) {
        const Message delta = Delta{book.set, more};
        const std::string text = serialize_message(delta);
        // Only the first layout is exactly the writer's. The others add whitespace after or before
        // it, move the kind to the end, or turn the object into an array.
        for (const std::string& layout : {text, text + " \r\n", " " + text, tag_last(text), array_form(text)}) {
            EXPECT_EQ(deserialize_message(layout), delta) << layout;
            EXPECT_EQ(general(layout), delta) << layout;
        }
    }
    // Each row begins just as a written delta does and goes wrong only later: a missing bundle, an
    // event with an empty body, a byte that is not UTF-8, repeated or unknown members, or text
    // after the end. A reader that starts on the written layout must therefore give up midway.
    const std::string head = R"({"type":"delta","bundle":)";
    const std::string event = json::to_compact(book.set.events.front());
    const std::string with_event = R"({"grants":[],"revocations":[],"events":[)" + event + R"(],"packs":[]})";
    const std::string rows[] = {
        head + R"(,"more":true})",
        head + R"({"grants":[],"revocations":[],"events":[{"body":{},"signer":"","signature":""}],"packs":[]})" +
            R"(,"more":false})",
        head + R"({"grants":[],"revocations":[],"events":[],"packs":[{"body":")" + std::string("\xff") +
            R"(","signer":"","signature":""}]},"more":true})",
        head + with_event + R"(,"more":true,"more":true})",
        head + with_event + R"(,"bundle":)" + kBundle + R"(,"more":true})",
        head + with_event + R"(,"x":1,"more":false})",
        head + with_event + R"(} ,"more":true})",
        head + with_event + R"(,"more":true} x)",
        head + R"({"grants":[],"revocations":[],"events":[)" + event + R"(],"packs":[],"packs":[]},"more":true})",
    };
    // The two readers are compared with each other, so the wording is not repeated here;
    // RefusedDocuments fixes the words themselves.
    for (const std::string& row : rows)
        EXPECT_EQ(outcome(row), testing_support::error_of([&] { (void)general(row); }, "ok")) << row;
}

// One row: a document and the exact text that outcome() must give for it.
struct Refusal {
    std::string input;
    std::string outcome;
};

TEST(SyncMessage, RefusedDocuments) {
    // The twelve kinds in the order in which the error text lists them; adding or moving a kind
    // changes this text.
    const std::string kinds =
        "`pair_code_request`, `pair_code_exchange`, `pair_code_proof`, `pair`, `pair_request`, `paired`, `sync`, "
        "`inventory`, `delta`, `ack`, `revoked`, `error`";
    // The column is that of the closing quote of the kind: in {"type":"Ack" the brace is column 1,
    // "type" takes 2 to 7, the colon 8 and "Ack" 9 to 13. "Sync" is one letter longer and ends at
    // 14.
    const std::string unknown_ack = "unknown variant `Ack`, expected one of " + kinds + " at line 1 column 13";
    const std::string unknown_sync = "unknown variant `Sync`, expected one of " + kinds + " at line 1 column 14";
    // The object and 127 arrays make 128 levels, one too many: {"x": takes 5 columns, so the 127th
    // bracket is at column 132, where reading stops.
    const std::string deep = R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}";
    // The object and 126 arrays make 127 levels, which is still read, so the refusal comes from
    // the unknown member and not from the depth.
    const std::string deepest = R"({"type":"ack","x":)" + std::string(126, '[') + std::string(126, ']') + "}";
    // This text and the two after it stop before the end of the object; each row adds its own
    // members and the closing brace.
    const std::string sync = R"({"type":"sync","protocol":"korvale/mesh/15","grant":)" + kGrant;
    const std::string delta = R"({"type":"delta","bundle":)" + kBundle;
    const std::string code_request = R"({"type":"pair_code_request","device":)";
    // The form of the error tells the stage that failed. A null met in the document is "null", but
    // "unit value" once the kind's members are read. A number with a point or an exponent is
    // floating even when whole, so 1e2 is refused as `100.0`. With one or two known members the
    // text says "expected", with three "expected one of". In arrays, too few elements name the
    // struct variant and too many only the count.
    const Refusal rows[] = {
        // The document itself: the position where reading stopped.
        {"", "EOF while parsing a value at line 1 column 0"},
        {"null", "invalid type: null, expected internally tagged enum Message at line 1 column 4"},
        {"5", "invalid type: integer `5`, expected internally tagged enum Message at line 1 column 1"},
        {R"("ack")", "invalid type: string \"ack\", expected internally tagged enum Message at line 1 column 5"},
        {"true", "invalid type: boolean `true`, expected internally tagged enum Message at line 1 column 4"},
        {"{}", "missing field `type` at line 1 column 2"},
        {"[]", "missing field `type` at line 1 column 2"},
        {R"({"state_hash":"x"})", "missing field `type` at line 1 column 18"},
        {R"({"type":"ack","type":"ack"})", "duplicate field `type` at line 1 column 20"},
        {R"({"type":"Ack","state_hash":"x"})", unknown_ack},
        {R"({"type":"Sync"})", unknown_sync},
        {R"({"type":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 9"},
        {R"({"type":null})", "invalid type: null, expected variant identifier at line 1 column 12"},
        {R"([5])", "invalid type: integer `5`, expected variant identifier at line 1 column 2"},
        {R"({"type":"ack","state_hash":"x"} x)", "trailing characters at line 1 column 33"},
        {R"({"type":"ack","state_hash":"x"}{})", "trailing characters at line 1 column 32"},
        {R"({"type":"ack","state_hash":"x")", "EOF while parsing an object at line 1 column 30"},
        {"{\"type\":\"ack\",\n\"state_hash\":\"x\",}", "trailing comma at line 2 column 18"},
        {"{\"type\":\"ack\",\"state_hash\":\"\xff\"}", "invalid unicode code point at line 1 column 30"},
        {R"({"type":"ack","state_hash":"\ud800"})", "unexpected end of hex escape at line 1 column 35"},
        {deep, "recursion limit exceeded at line 1 column 132"},
        {deepest, "unknown field `x`, expected `state_hash`"},
        // The members of the kind: no position.
        {R"({"type":"ack"})", "missing field `state_hash`"},
        {R"({"type":"ack","state_hash":"x","x":1})", "unknown field `x`, expected `state_hash`"},
        {R"({"type":"ack","state_hash":1})", "invalid type: integer `1`, expected a string"},
        {delta + R"(,"x":1})", "unknown field `x`, expected `bundle` or `more`"},
        {delta + R"(,"more":null})", "invalid type: unit value, expected a boolean"},
        {delta + R"(,"bundle":)" + kBundle + "}", "duplicate field `bundle`"},
        {delta + R"(,"more":1})", "invalid type: integer `1`, expected a boolean"},
        {sync + R"(,"inventory":)" + kInventory + R"(,"version":1})",
         "unknown field `version`, expected one of `protocol`, `grant`, `inventory`"},
        {sync + "}", "missing field `inventory`"},
        {R"({"type":"pair_code_request","address":null})", "missing field `device`"},
        {code_request + kDevice + R"(,"exchange":[1,256]})", "invalid value: integer `256`, expected u8"},
        {code_request + kDevice + R"(,"exchange":[-1]})", "invalid value: integer `-1`, expected u8"},
        {code_request + kDevice + R"(,"exchange":[1.0]})", "invalid type: floating point `1.0`, expected u8"},
        {code_request + kDevice + R"(,"exchange":[1e2]})", "invalid type: floating point `100.0`, expected u8"},
        {code_request + kDevice + R"(,"exchange":"0102"})", "invalid type: string \"0102\", expected a sequence"},
        {code_request + kDevice + R"(,"exchange":[],"address":5})", "invalid type: integer `5`, expected a string"},
        {code_request + "null" + R"(,"exchange":[]})", "invalid type: unit value, expected struct Device"},
        {code_request + R"({"id":"abcde","name":"","signing_key":"","transport_key":""},"exchange":[]})",
         "UUID parsing failed: invalid length: expected length 32 for simple format, found 5"},
        {R"({"type":"paired","context":)" + kContext + R"(,"grants":null})",
         "invalid type: unit value, expected a sequence"},
        {R"({"type":"paired","context":)" + kContext + R"(,"grants":[)" + kGrant + R"(,{"note":1}]})",
         "unknown field `note`, expected one of `body`, `signer`, `signature`"},
        {R"({"type":"inventory","inventory":)" + kInventory +
             R"(,"metadata":{"grants":[[]],"revocations":[],"events":[],"packs":[]}})",
         "invalid length 0, expected struct Signed with 3 elements"},
        {R"({"type":"inventory","metadata":)" + kBundle + R"(,"inventory":{"events":{"devices":{}}}})",
         "missing field `packs`"},
        {R"({"type":"revoked","revocation":{"body":{"collection":")" + kId + R"(","device":")" + kId +
             R"(","through_sequence":-1},"signer":"","signature":""}})",
         "invalid value: integer `-1`, expected u64"},
        // The array form.
        {R"(["ack","a","b"])", "invalid length 2, expected 1 element in sequence"},
        {R"(["pair_code_request",)" + kDevice + ",[1]]",
         "invalid length 2, expected struct variant Message::PairCodeRequest with 3 elements"},
        {R"(["delta",)" + kBundle + ",false,1]", "invalid length 3, expected 2 elements in sequence"},
        {R"(["nope"])", "unknown variant `nope`, expected one of " + kinds + " at line 1 column 7"},
    };
    // The whole text is compared, position included, so a changed word or a column off by one
    // fails the row.
    for (const Refusal& r : rows) EXPECT_EQ(outcome(r.input), r.outcome) << r.input;

    // An array of the kind name alone names the kind's element count.
    const std::pair<const char*, const char*> lengths[] = {
        {"pair_code_request", "PairCodeRequest with 3 elements"},
        {"pair_code_exchange", "PairCodeExchange with 2 elements"},
        {"pair_code_proof", "PairCodeProof with 1 element"},
        {"pair", "Pair with 4 elements"},
        {"pair_request", "PairRequest with 3 elements"},
        {"paired", "Paired with 2 elements"},
        {"sync", "Sync with 3 elements"},
        {"inventory", "Inventory with 2 elements"},
        {"delta", "Delta with 2 elements"},
        {"ack", "Ack with 1 element"},
        {"revoked", "Revoked with 1 element"},
        {"error", "Error with 1 element"},
    };
    // The kind itself is not counted, so ["sync"] has length 0. The name in the text is the
    // reader's own and may differ from the C++ type: `inventory` gives Inventory for
    // InventoryReply, and `error` gives Error for ErrorReply.
    for (const auto& [kind, expected] : lengths)
        EXPECT_EQ(outcome("[\"" + std::string(kind) + "\"]"),
                  "invalid length 0, expected struct variant Message::" + std::string(expected));
}

}  // namespace
}  // namespace korvale::sync
