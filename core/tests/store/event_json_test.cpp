/*
 * Pins the JSON reading and writing of events, signed events and contexts. Each test starts from a
 * text or object known to be accepted, changes one thing, and checks that the reader yields an
 * equal object or throws. Two written layouts matter: the compact one keeps declaration order, and
 * the canonical one sorts the members by name and is what signatures and digests are made from.
 * The body() and replaced() helpers build the event variants, while the signed event tests take a
 * real envelope from a Logbook.
 */
#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "store/context.hpp"
#include "store/event.hpp"
#include "support/errors.hpp"
#include "support/logbook.hpp"

namespace korvale::store {
namespace {

using testing::error_of;

// Must stay equal to the device_id written inside body(): the cases find it there by text and swap
// in another spelling.
constexpr const char* kDevice = "6f1c1a52-8d8c-4c39-a1b6-2a1c6a0f7d10";

// A delete event body with every member given; %PREV% and %TYPE% are
// replaced by the cases.
std::string body(std::string_view prev = "null", std::string_view type = "\"qso.deleted\"") {
    // The members stand in declaration order without white space, because WritersFixTheMemberOrder
    // compares the compact writing with this exact text. %TYPE% has no quotes around it, so a case
    // can put a string, an object or a bare number there.
    std::string b =
        R"({"format":"korvale.event/1","event_id":"0b3f2c1e-5d4a-4e8f-9a7b-1c2d3e4f5a6b",)"
        R"("collection_id":"9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b","device_id":"6f1c1a52-8d8c-4c39-a1b6-2a1c6a0f7d10",)"
        R"("sequence":2,"timestamp":"2024-05-01T10:00:00Z","entity_id":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d",)"
        R"("event_type":%TYPE%,"payload":{"kind":"delete"},"previous_event_hash":%PREV%,"parents":["aa"]})";
    // Both markers are six characters long, hence the 6. The arguments go in as raw JSON, so a
    // string value has to bring its own quotes.
    b.replace(b.find("%TYPE%"), 6, type);
    b.replace(b.find("%PREV%"), 6, prev);
    return b;
}

// Changes the first occurrence only. If the text is not found, the test is marked as failed and
// the input comes back unchanged, so a case whose search text has gone stale cannot pass by
// testing the plain body.
std::string replaced(std::string s, std::string_view from, std::string_view to) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

Event read_event(std::string_view text) { return json::from_text<Event>(text); }

TEST(EventJson, ReadsTheFormsItAccepts) {
    // The yardstick for the whole table: each accepted form must decode to an object equal to this
    // one.
    const Event plain = read_event(body());
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"previous hash absent", replaced(body(), R"(,"previous_event_hash":null)", "")},
        {"event type as a one-member object", body("null", R"({"qso.deleted":null})")},
        {"device id in upper case", replaced(body(), kDevice, "6F1C1A52-8D8C-4C39-A1B6-2A1C6A0F7D10")},
        {"device id braced", replaced(body(), kDevice, "{6f1c1a52-8d8c-4c39-a1b6-2a1c6a0f7d10}")},
        {"device id without hyphens", replaced(body(), kDevice, "6f1c1a528d8c4c39a1b62a1c6a0f7d10")},
        {"members in another order with white space",
         replaced(replaced(body(), R"({"format":"korvale.event/1",)", "{ "), R"("parents":["aa"]})",
                  "\"parents\" : [\"aa\"] ,\n \"format\":\"korvale.event/1\"}")},
    };
    for (const auto& k : cases) {
        Event e = read_event(k.text);
        EXPECT_EQ(e, plain) << k.name;
        // Every writer normalises, so signatures and digests do not depend on the received form.
        EXPECT_EQ(json::to_canonical(e), json::to_canonical(plain)) << k.name;
    }
    // With the first case of the table this shows that a null previous hash and an absent one both
    // decode to an empty optional.
    EXPECT_EQ(plain.previous_event_hash, std::nullopt);
    EXPECT_EQ(plain.event_type, EventType::qso_deleted);
}

// Each text is the accepted body with one edit, so the message can be put down to that edit. The
// limit of sequence is that of an unsigned 64-bit number: 18446744073709551616 is 2^64, one too
// many, and is then reported as a floating point value and not as an integer out of range.
TEST(EventJson, RefusesWhatItMust) {
    struct Case {
        const char* name;
        std::string text;
        std::string message_start;
    } cases[] = {
        {"extra member", replaced(body(), R"("parents":)", R"("extra":1,"parents":)"), "unknown field `extra`"},
        {"key in another case", replaced(body(), R"("format")", R"("Format")"), "unknown field `Format`"},
        {"key twice", replaced(body(), R"("parents":["aa"])", R"("parents":["aa"],"parents":["aa"])"),
         "duplicate field `parents`"},
        {"parents missing", replaced(body(), R"(,"parents":["aa"])", ""), "missing field `parents`"},
        {"parents null", replaced(body(), R"(["aa"])", "null"), "invalid type: null"},
        {"event type upper case", body("null", R"("QSO.DELETED")"), "unknown variant `QSO.DELETED`"},
        {"event type number", body("null", "0"), "expected value"},
        {"sequence negative", replaced(body(), R"("sequence":2)", R"("sequence":-1)"), "invalid value: integer `-1`"},
        {"sequence fraction", replaced(body(), R"("sequence":2)", R"("sequence":1.5)"), "invalid type: floating point"},
        {"sequence too large", replaced(body(), R"("sequence":2)", R"("sequence":18446744073709551616)"),
         "invalid type: floating point"},
        {"not a UUID", replaced(body(), kDevice, "device-1"), "UUID parsing failed: "},
    };
    for (const auto& k : cases) {
        std::string error = error_of([&] { read_event(k.text); });
        // A search that may match only at position 0, so it tests the start of the message; the
        // wording after that start is left free.
        EXPECT_EQ(error.rfind(k.message_start, 0), 0u) << k.name << ": " << error;
    }
}

// The array form has no names, so the values are matched by position, in the same order as the
// members of body().
TEST(EventJson, ArrayFormNeedsAllElevenValues) {
    const std::string eleven =
        R"(["korvale.event/1","0b3f2c1e-5d4a-4e8f-9a7b-1c2d3e4f5a6b","9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b",)"
        R"("6f1c1a52-8d8c-4c39-a1b6-2a1c6a0f7d10",2,"2024-05-01T10:00:00Z","1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d",)"
        R"("qso.deleted",{"kind":"delete"},null,["aa"]])";
    EXPECT_EQ(read_event(eleven), read_event(body()));
    // Without parents there are ten values. Unlike the object form, where an absent previous hash
    // is allowed, a shorter array is refused.
    EXPECT_THROW(read_event(replaced(eleven, R"(null,["aa"]])", R"(null])")), Error);
    // A twelfth value is refused too, not ignored.
    EXPECT_THROW(read_event(replaced(eleven, R"(["aa"]])", R"(["aa"],1])")), Error);
}

TEST(EventJson, WritersFixTheMemberOrder) {
    // Read without the previous hash, so the null expected below must come from the writer and not
    // from the input.
    Event e = read_event(replaced(body(), R"(,"previous_event_hash":null)", ""));
    const std::string compact = json::to_compact(e);
    EXPECT_EQ(compact, body());  // declaration order, previous hash written as null
    const std::string canonical = json::to_canonical(e);
    // Sorted by name, collection_id comes first and timestamp last, although the declaration
    // starts with format and ends with parents.
    EXPECT_EQ(canonical.rfind(R"({"collection_id":)", 0), 0u);
    EXPECT_NE(canonical.find(R"("previous_event_hash":null,"sequence":2,"timestamp":)"), std::string::npos);
    // The tail is 23 characters: 20 of the time, two quotes and the closing brace.
    EXPECT_EQ(canonical.substr(canonical.size() - 23), R"("2024-05-01T10:00:00Z"})");
    // Written back as the plain name even when read from the object form.
    EXPECT_NE(
        json::to_compact(read_event(body("null", R"({"qso.deleted":null})"))).find(R"("event_type":"qso.deleted")"),
        std::string::npos);
}

TEST(SignedEventJson, StoredTextIsTheCanonicalWritingOfTheDecodedEnvelope) {
    testing::Logbook book;
    auto dev = book.add_device();
    auto made = book.append(dev, EventType::qso_created, new_uuid_v4(), model::put_change(testing::sample_qso()));
    // Signs the same body with the same device's secret once more. Ed25519 signatures are
    // deterministic, so the frame can be compared with the first envelope byte for byte.
    auto [again, frame] =
        sign_envelope_event(made.event.body, crypto::signing_key_from_secret(book.member(dev).signing_secret));
    EXPECT_EQ(frame, json::to_canonical(made.event));  // the signing frame is the canonical text
    EXPECT_EQ(made.digest, json::digest_of(made.event));
    // Canonical order puts body before signature and signer, and collection_id first inside the
    // body.
    EXPECT_EQ(frame.rfind(R"({"body":{"collection_id":)", 0), 0u);
    // Framed in place from the signed message, the same text.
    std::string message = crypto::signing_message(crypto::tag::event, json::to_canonical(made.event.body));
    EXPECT_EQ(frame_signed_message(message, made.event), frame);

    // Received in another layout: same envelope, same stored text and digest.
    const std::string body_text = json::to_compact(made.event.body);
    // Signature first, extra white space and a body in compact order: nothing here matches the
    // canonical bytes, yet the signature still belongs to the decoded body.
    const std::string received = "{ \"signature\" : \"" + made.event.signature + "\",\n\"body\":" + body_text +
                                 ", \"signer\":\"" + made.event.signer + "\" }";
    SignedEvent read = json::from_text<SignedEvent>(received);
    EXPECT_EQ(read, made.event);
    EXPECT_EQ(json::to_canonical(read), frame);
    // Hashing the received bytes gives another value, so a digest has to be taken from the
    // canonical text after decoding.
    EXPECT_NE(sha256_hex(received), made.digest);

    // Bundles and deltas carry the compact form, signer before signature.
    const std::string compact = json::to_compact(made.event);
    // The reverse of canonical order, where signature sorts before signer.
    EXPECT_LT(compact.find("\"signer\""), compact.find("\"signature\""));
    EXPECT_EQ(json::from_bytes<SignedEvent>(as_bytes(compact)), made.event);

    const std::string sig = made.event.signature, signer = made.event.signer;
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"array of three", "[" + body_text + ",\"" + signer + "\",\"" + sig + "\"]", true},
        {"array of two", "[" + body_text + ",\"" + signer + "\"]", false},
        {"array of four", "[" + body_text + ",\"" + signer + "\",\"" + sig + "\",\"x\"]", false},
        {"fourth member",
         "{\"body\":" + body_text + ",\"signer\":\"" + signer + "\",\"signature\":\"" + sig + "\",\"note\":1}", false},
        {"signer twice",
         "{\"body\":" + body_text + ",\"signer\":\"" + signer + "\",\"signer\":\"" + signer + "\",\"signature\":\"" +
             sig + "\"}",
         false},
        {"signature missing", "{\"body\":" + body_text + ",\"signer\":\"" + signer + "\"}", false},
    };
    for (const auto& k : cases) {
        if (k.ok) {
            EXPECT_EQ(json::from_text<SignedEvent>(k.text), made.event) << k.name;
        } else {
            EXPECT_THROW(json::from_text<SignedEvent>(k.text), Error) << k.name;
        }
    }

    // The events section of a bundle: an array, read whole or not at all.
    EXPECT_TRUE(json::from_bytes<std::vector<SignedEvent>>(as_bytes(std::string_view("[]"))).empty());
    // The same event twice gives two elements: reading does not drop duplicates.
    EXPECT_EQ(json::from_bytes<std::vector<SignedEvent>>(as_bytes("[" + compact + "," + compact + "]")).size(), 2u);
    for (std::string_view bad : {"null", "{}", "[1]"})
        EXPECT_THROW(json::from_bytes<std::vector<SignedEvent>>(as_bytes(bad)), Error) << bad;
    // One bad element after a good one fails the whole read, so no partial list comes back.
    EXPECT_THROW(json::from_bytes<std::vector<SignedEvent>>(as_bytes("[" + compact + ",{}]")), Error);
}

TEST(ContextJson, ReadsEitherOrderAndWritesEachLayout) {
    const Context c{*parse_uuid("9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b"), std::string(64, 'a')};
    const std::string key(64, 'a');
    // Covers the object in both member orders and the array form, and a collection id in braces
    // and upper case that must decode to the same UUID.
    for (std::string text : {R"({"collection":"9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b","authority":")" + key + "\"}",
                             R"({"authority":")" + key + R"(","collection":"{9E8D7C6B-5A4F-4E3D-8C2B-1A0F9E8D7C6B}"})",
                             R"(["9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b",")" + key + "\"]"})
        EXPECT_EQ(json::from_text<Context>(text), c) << text;
    EXPECT_EQ(json::to_compact(c),
              R"({"collection":"9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b","authority":")" + key + "\"}");
    // Sorted by name, authority goes ahead of collection; the compact form above has them the
    // other way round.
    EXPECT_EQ(json::to_canonical(c).rfind(R"({"authority":)", 0), 0u);
    EXPECT_EQ(json::to_value(std::optional<Context>()), json::Value());
    // A missing member, an extra one and a bare string are each refused.
    for (std::string text :
         {std::string(R"({"collection":"9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b"})"),
          std::string(R"({"collection":"9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b","authority":"a","x":1})"),
          std::string("\"text\"")})
        EXPECT_THROW(json::from_text<Context>(text), Error) << text;
    EXPECT_NE(error_of([] { json::from_text<Context>("5"); }).find("expected struct Context"), std::string::npos);
}

}  // namespace
}  // namespace korvale::store
