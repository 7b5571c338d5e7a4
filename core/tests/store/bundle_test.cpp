/*
 * Tests the JSON form of a bundle: what the writer puts out, what the readers accept or refuse,
 * and that a store's export survives the round trip. The same texts go through three readers,
 * which take a string, raw bytes or an already parsed tree, and must give equal results. Small
 * texts written by hand cover the form, while the last test fills a real database with one record
 * per section, exports it and compares bytes.
 */
#include "store/bundle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "store/export.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "support/errors.hpp"
#include "support/fresh_db.hpp"
#include "support/logbook.hpp"

namespace korvale::store {
namespace {

using ::testing::HasSubstr;

// The writer puts out all eleven sections even when empty, in declaration order, though a reader
// insists on just the first four.
constexpr std::string_view kEmpty =
    R"({"grants":[],"revocations":[],"events":[],"packs":[],"links":[],"presets":[],"settings":[],)"
    R"("routes":[],"claims":[],"peer_claims":[],"proofs":[]})";

// Starts from an empty string because write_bundle_json appends and does not clear its output.
std::string written(const Bundle& b) {
    std::string out;
    write_bundle_json(b, out);
    return out;
}

// The three sources a bundle is read from.
struct Reader {
    const char* name;
    std::function<Bundle(const std::string&)> read;
};
// The buffered reader parses the text into a tree first, so malformed text already fails in
// parse_buffered and does not reach read_bundle.
const Reader kReaders[] = {
    {"text", [](const std::string& t) { return json::from_text<Bundle>(t); }},
    {"bytes", [](const std::string& t) { return read_bundle_slice(as_bytes(t)); }},
    {"buffered", [](const std::string& t) { return read_bundle(json::parse_buffered(t)); }},
};

TEST(BundleJson, EmptyBundleIsTheFixedText) {
    const std::string text = written(Bundle{});
    EXPECT_EQ(text, kEmpty);
    // Pins the size apart from the text, so an edit to kEmpty that goes along with a changed
    // writer still fails here.
    EXPECT_EQ(text.size(), 144u);
    for (const Reader& r : kReaders) EXPECT_EQ(r.read(text), Bundle{}) << r.name;
    // Appends to what the buffer holds.
    std::string out = "x";
    write_bundle_json(Bundle{}, out);
    EXPECT_EQ(out, "x" + std::string(kEmpty));
}

// Each form reads alike from text, bytes and buffered content; a refusal
// names the key it is about. "" marks a form that reads as the empty bundle,
// null a refusal whose text differs between the sources.
TEST(BundleJson, FormsAndRefusalsAreTheSameInEveryReader) {
    testing::Logbook book;
    book.add_device();
    const std::string grant = json::to_compact(book.set.grants[0]);
    // Cuts the closing brace off a valid grant and adds one more member, so {"a":1} would become
    // {"a":1,"note":1}. The row that uses it puts the valid grant first, which shows that later
    // elements are checked as strictly.
    const std::string extra_member = grant.substr(0, grant.size() - 1) + R"(,"note":1})";
    struct Case {
        const char* name;
        // Held as a std::string because one row is put together at run time from the grants above.
        std::string text;
        const char* refusal;
    } cases[] = {
        {"the four required", R"({"grants":[],"revocations":[],"events":[],"packs":[]})", ""},
        {"required in another order", R"({"packs":[],"events":[],"grants":[],"revocations":[]})", ""},
        {"white space between tokens", " {\n\"grants\" : [ ] ,\"revocations\":[],\"events\":[],\"packs\":[]}", ""},
        {"links empty", R"({"grants":[],"revocations":[],"events":[],"packs":[],"links":[]})", ""},
        {"packs missing", R"({"grants":[],"revocations":[],"events":[]})", "missing field `packs`"},
        {"grants and packs missing", R"({"revocations":[],"events":[]})", "missing field `grants`"},
        {"links null", R"({"grants":[],"revocations":[],"events":[],"packs":[],"links":null})", "expected a sequence"},
        {"links an object", R"({"grants":[],"revocations":[],"events":[],"packs":[],"links":{}})",
         "expected a sequence"},
        {"events a string", R"({"grants":[],"revocations":[],"events":"","packs":[]})", "expected a sequence"},
        {"extra member", R"({"grants":[],"revocations":[],"events":[],"packs":[],"views":[]})",
         "unknown field `views`, expected one of `grants`, `revocations`, `events`, `packs`, `links`, `presets`, "
         "`settings`, `routes`, `claims`, `peer_claims`, `proofs`"},
        {"key in another case", R"({"Grants":[],"revocations":[],"events":[],"packs":[]})", "unknown field `Grants`"},
        {"grants twice", R"({"grants":[],"grants":[],"revocations":[],"events":[],"packs":[]})",
         "duplicate field `grants`"},
        {"positional four", "[[],[],[],[]]", ""},
        {"positional eleven", "[[],[],[],[],[],[],[],[],[],[],[]]", ""},
        {"positional three", "[[],[],[]]", "invalid length 3"},
        {"positional twelve", "[[],[],[],[],[],[],[],[],[],[],[],[]]", nullptr},
        {"null", "null", "invalid type"},
        {"a string", R"("grants")", "invalid type"},
        {"a number", "7", "invalid type"},
        {"a grant with an extra member",
         R"({"grants":[)" + grant + "," + extra_member + R"(],"revocations":[],"events":[],"packs":[]})",
         "unknown field `note`"},
        {"a pack without signature", R"({"grants":[],"revocations":[],"events":[],"packs":[{"body":{},"signer":""}]})",
         "missing field `signature`"},
        {"a claim with an unknown member",
         R"({"grants":[],"revocations":[],"events":[],"packs":[],"claims":[{"qso":1}]})", "unknown field `qso`"},
        {"malformed", R"({"grants":[],"revocations":[],"events":[],"packs":[])", "EOF"},
    };
    for (const Case& k : cases) {
        for (const Reader& r : kReaders) {
            if (k.name == std::string("malformed") && r.name == std::string("buffered")) continue;  // no tree to read
            // Gives "no error" when the read does not throw, so accepted and refused texts can be
            // judged by one string.
            const std::string err = testing::error_of([&] { r.read(k.text); });
            // The null case has to come first, since the next branch reads the first character of
            // the refusal.
            if (!k.refusal) {
                EXPECT_NE(err, "no error") << k.name << " / " << r.name;
            } else if (*k.refusal == '\0') {
                EXPECT_EQ(err, "no error") << k.name << " / " << r.name;
                // Reads the text a second time, as error_of hands back the message and not the
                // bundle.
                EXPECT_EQ(r.read(k.text), Bundle{}) << k.name << " / " << r.name;
            } else {
                // Looks for a part of the message, so a row pins the key at fault without fixing
                // the rest of the wording. With grants and packs both missing, for example, the
                // message must name grants, the first in declaration order.
                EXPECT_THAT(err, HasSubstr(k.refusal)) << k.name << " / " << r.name;
            }
        }
    }
}

TEST(BundleJson, PositionalSectionsFillInDeclarationOrder) {
    testing::Logbook book;
    book.add_device();
    const std::string grant = json::to_compact(book.set.grants[0]);
    // The signer and signature are mere letters: reading checks the form of an envelope and not
    // its signature.
    const std::string route =
        R"({"body":{"collection":")" + book.context().collection.to_string() + R"(","device":")" +
        book.set.grants[0].body.device.id.to_string() +
        R"(","updated_at":"2024-05-01T10:00:00.000Z","address":"p2p:x"},"signer":"k","signature":"s"})";
    for (const Reader& r : kReaders) {
        // The route stands eighth, after the grant and six empty sections, which is the place of
        // routes. The array stops there, and the last three sections are left empty.
        const Bundle b = r.read("[[" + grant + "],[],[],[],[],[],[],[" + route + "]]");
        ASSERT_EQ(b.grants.size(), 1u) << r.name;
        EXPECT_EQ(b.grants[0], book.set.grants[0]) << r.name;
        ASSERT_EQ(b.routes.size(), 1u) << r.name;
        EXPECT_EQ(b.routes[0].body.address, "p2p:x") << r.name;
        EXPECT_TRUE(b.claims.empty() && b.proofs.empty()) << r.name;
    }
}

TEST(BundleJson, SliceAllowsOnlyWhiteSpaceAfterTheBundle) {
    EXPECT_EQ(read_bundle_slice(as_bytes(std::string(kEmpty) + "\r\n")), Bundle{});
    EXPECT_EQ(read_bundle_slice(as_bytes(" \t\n" + std::string(kEmpty) + " ")), Bundle{});
    EXPECT_THAT(testing::error_of([] { read_bundle_slice(as_bytes(std::string(kEmpty) + "{}")); }),
                HasSubstr("trailing characters"));
    // Bytes must be UTF-8 also inside element bodies.
    const std::string bad = R"({"grants":[],"revocations":[],"events":[],"packs":[{"body":")" + std::string("\xff") +
                            R"(","signer":"","signature":""}]})";
    // The byte 0xff never occurs in UTF-8. It sits inside a pack's body, so a reader that passed
    // bodies on unchecked would fail this.
    EXPECT_THAT(testing::error_of([&] { read_bundle_slice(as_bytes(bad)); }), HasSubstr("invalid unicode"));
}

// The encoding judges form only: a section over the store's limit reads,
// and elements keep their order and repeats.
TEST(BundleJson, CountsAndOrderAreNoConcernOfTheReader) {
    testing::Logbook book;
    // Each device adds one grant, so 65 devices and the repeat below make the 66 expected.
    for (int i = 0; i < 65; ++i) book.add_device();
    // Reversing the grants and then repeating the first at the end makes a reader that sorts or
    // drops duplicates fail the comparison.
    std::reverse(book.set.grants.begin(), book.set.grants.end());
    book.set.grants.push_back(book.set.grants.front());
    for (const Reader& r : kReaders) {
        const Bundle read = r.read(written(book.set));
        EXPECT_EQ(read.grants.size(), 66u) << r.name;
        EXPECT_EQ(read, book.set) << r.name;
    }
}

class BundleExport : public testing::FreshDatabase {};

// A store with one record in every section: the written bundle reads back
// to what was exported and writes the same bytes again; elements keep their
// compact layouts.
TEST_F(BundleExport, ExportReadWriteGivesTheSameBytes) {
    testing::Logbook book;
    const std::size_t dev = book.add_device();
    const auto& grant = book.set.grants[0];
    const std::string device = grant.body.device.id.to_string();
    const std::string collection = book.context().collection.to_string();
    // Must come before the revocation is written, which takes this event's digest.
    auto created = book.append(dev, EventType::qso_created, new_uuid_v4(), model::put_change(testing::sample_qso()));
    write_section_record(c_, Table::grants, device, grant);
    write_section_record(c_, Table::revocations, device, book.revocation(dev, 1, created.digest));
    write_digest_keyed(c_, Table::events, json::to_canonical(created.event));
    // Builds an envelope with filler for signer and signature, of the usual lengths in hex digits.
    // Its keys are in alphabetical order, as in canonical text, so signature precedes signer; the
    // bundle's own layout has them the other way round.
    const auto signed_body = [](std::string body) {
        return R"({"body":)" + body + R"(,"signature":")" + std::string(128, 'b') + R"(","signer":")" +
               std::string(64, 'a') + R"("})";
    };
    write_digest_keyed(c_, Table::packs, signed_body(R"({"format":"korvale/darered/3","name":"pga"})"));
    write_digest_keyed(c_, Table::links, signed_body(R"({"collection":")" + collection + R"(","label":"club"})"));
    write_digest_keyed(c_, Table::presets, signed_body(R"({"deleted":false,"name":"home"})"));
    write_digest_keyed(c_, Table::settings, signed_body(R"({"key":"logbook_name","value":"Home"})"));
    // The one envelope in this group that is really signed, with the device's own key and the tag
    // for routes.
    write_digest_keyed(
        c_, Table::routes,
        json::to_canonical(crypto::sign_envelope(
            crypto::RouteRecord{book.context().collection, grant.body.device.id, "2024-05-01T10:00:00.000Z", "p2p:abc"},
            book.member(dev).signing_secret, crypto::tag::route)));
    const std::string claim_envelope =
        R"({"claim":)" + signed_body(R"({"call":"DL1XYZ"})") + R"(,"grant":)" + json::to_canonical(grant) + "}";
    // A contact id in upper case stays as stored: the row's text is the
    // canonical writing of the record read back.
    const std::string claim =
        R"({"envelope":)" + claim_envelope + R"(,"qso_id":"9E8D7C6B-5A4F-4E3D-8C2B-1A0F9E8D7C6B","salt":"00ff"})";
    // Stores the claim envelope together with its contact id and salt, while peer_claims below
    // gets the same envelope bare.
    write_digest_keyed(c_, Table::claims, claim);
    write_digest_keyed(c_, Table::peer_claims, claim_envelope);
    write_digest_keyed(c_, Table::proofs, signed_body(R"({"qso_id":"x"})"));

    const Bundle exported = export_bundle(c_);
    // Guards the index on the next line: with no claim exported the test stops here.
    ASSERT_EQ(exported.claims.size(), 1u);
    EXPECT_EQ(json::to_canonical(exported.claims[0]), claim);
    const std::string bytes = written(exported);
    for (const Reader& r : kReaders) {
        const Bundle read = r.read(bytes);
        EXPECT_EQ(read, exported) << r.name;
        // Equality alone could miss a detail that the comparison ignores; writing again and
        // comparing bytes catches it.
        EXPECT_EQ(written(read), bytes) << r.name;
    }
    // Every section holds its one record; sections in declaration order.
    const json::Value tree = json::parse_buffered(bytes);
    // Keys are collected in the order they stand in the text, so the list below checks the order
    // of sections as well as their names.
    std::vector<std::string> keys;
    for (const auto& m : tree.members()) {
        keys.push_back(m.key);
        EXPECT_EQ(m.value.size(), 1u) << m.key;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"grants", "revocations", "events", "packs", "links", "presets",
                                              "settings", "routes", "claims", "peer_claims", "proofs"}));
    // The compact envelope: signer before signature, the event body in
    // declaration order.
    const std::string event = json::write_compact(tree.find("events")->items()[0]);
    EXPECT_EQ(event, json::to_compact(created.event));
    // With a start position of 0, rfind can match at the very beginning only, so this tests for a
    // prefix.
    EXPECT_EQ(event.rfind(R"({"body":{"format":"korvale.event/1")", 0), 0u);
    EXPECT_LT(event.find(R"("signer")"), event.find(R"("signature")"));
    // Covers string contents too, not just the space between tokens. A sample value with a space,
    // such as "my club" for the label, would make it fail.
    EXPECT_EQ(bytes.find_first_of(" \n"), std::string::npos);
}

}  // namespace
}  // namespace korvale::store
