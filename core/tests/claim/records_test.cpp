/*
 * Pins down the exact JSON that claim records are written as and the exact messages their readers
 * give for bad input. Sample records are kept as lists of member texts; a test changes one or two
 * members, joins the list into an object or an array, and reads the result. Refusals go through
 * one table check that runs each input through the text, byte and buffered readers. Expected
 * columns are counted from the sample texts, so a sample that grows or shrinks by one character
 * shifts the columns of errors behind it.
 */
#include "claim/records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "json/reading.hpp"
#include "support/claim_samples.hpp"
#include "support/error_of.hpp"

namespace korvale::claim {
namespace {

using json::testing::outcome;
using json::testing::Source;
using testing_support::claims::sample_claim;
using testing_support::claims::sample_envelope;

// A record's members as texts, to build inputs that differ in one member.
struct Members {
    // Values are raw JSON, quotes included. A vector of pairs keeps the order and allows a name
    // twice, and the tests need both.
    std::vector<std::pair<std::string, std::string>> list;

    // Changes a copy and keeps the member in its place, so the shared samples stay as they are and
    // calls can be chained. A key that is not in the list leaves the copy unchanged.
    Members with(const std::string& key, std::string value) const {
        Members m = *this;
        for (auto& [k, v] : m.list)
            if (k == key) v = std::move(value);
        return m;
    }
    // Drops each member of that name. In the array form the later members then move up one
    // position.
    Members without(const std::string& key) const {
        Members m = *this;
        std::erase_if(m.list, [&](const auto& kv) { return kv.first == key; });
        return m;
    }
    // Appends at the end without looking for the name, which is how the duplicate field cases are
    // made: plus("format", "5") gives a second format.
    Members plus(std::string key, std::string value) const {
        Members m = *this;
        m.list.emplace_back(std::move(key), std::move(value));
        return m;
    }
    // For the object form only. The array form finds members by position, so a reversed list would
    // put values under the wrong members.
    Members reversed() const {
        Members m = *this;
        std::reverse(m.list.begin(), m.list.end());
        return m;
    }
    // Adds no white space, so columns can be counted from the member texts. A size above 1 means
    // something already follows the opening brace, so a comma is due; an empty list gives {}.
    std::string object() const {
        std::string s = "{";
        for (const auto& [k, v] : list) s += (s.size() > 1 ? "," : "") + ("\"" + k + "\":" + v);
        return s + "}";
    }
    // The positional form: names are dropped and the order of the list alone tells which value is
    // which.
    std::string array() const {
        std::string s = "[";
        for (const auto& kv : list) s += (s.size() > 1 ? "," : "") + kv.second;
        return s + "]";
    }
};

// Members stand in the order the compact form writes them, so object() doubles as expected output
// and array() as valid positional input. Short values such as "ab" for an identity are enough,
// since reading does not check that it is a key.
const Members kClaim{{
    {"format", R"("korvale.qso-claim/1")"},
    {"claim_id", R"("3f2b8c1e-7a4d-4e9b-8c2f-1d6a5b4e3c21")"},
    {"issuer_identity", R"("ab")"},
    {"issuer_callsign", R"("SP1ABC")"},
    {"counterparty_callsign", R"("Q1ABC")"},
    {"start_utc", R"("2024-05-01T12:00:00Z")"},
    {"frequency_hz", "14074000"},
    {"band", R"("20m")"},
    {"mode", R"("FT8")"},
    {"mode_group", R"("DATA")"},
    {"station_context", R"({"grid":"JO90xa"})"},
    {"issued_at", R"("2024-05-02T08:30:00Z")"},
    {"source_qso_commitment", R"("cc")"},
}};

// Has to stand above kProof, whose initializer calls object() on it: constants of one source file
// are initialized from top to bottom.
const Members kProfile{{
    {"id", R"("korvale.match-profile/1")"},
    {"time_window_seconds", "120"},
    {"narrow_tolerance_hz", "1000"},
    {"wide_tolerance_hz", "5000"},
}};

// The profile and the divergence are nested as finished JSON texts, so a test that changes a
// member inside them replaces the whole nested text.
const Members kProof{{
    {"format", R"("korvale.peer-match-proof/1")"},
    {"proof_id", R"("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d")"},
    {"profile", kProfile.object()},
    {"qso_id", R"("0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60")"},
    {"local_claim_digest", R"("l")"},
    {"peer_claim_digest", R"("p")"},
    {"local_identity", R"("li")"},
    {"peer_identity", R"("pi")"},
    {"source_qso_commitment", R"("c")"},
    {"status", R"("peer_candidate")"},
    {"accepted_divergence", R"({"suffix":true,"frequency":false})"},
    {"recorded_at", R"("2024-05-03T10:00:00Z")"},
}};

// The signed record's five members. The stored short shape has only the last three, so this text
// is also used as input that the short reader must refuse.
const Members kLink{{
    {"format", R"("korvale.peer-link/1")"},
    {"collection", R"("6f1c2a9e-0b7d-4c1e-9a3f-2d5e8b7c4a10")"},
    {"identity", R"("ab")"},
    {"label", R"("Q1ABC")"},
    {"linked_at", R"("2024-05-03T10:00:00Z")"},
}};

// Text and byte readers agree on these inputs; the buffered reader differs
// in positions and surplus array elements.
struct Row {
    std::string input;
    // Expected from the text and the byte reader alike: "ok", or the message with its line and
    // column.
    std::string text;
    // The buffered reader works on a value that is already parsed, so its messages have no
    // position. It also calls a null "unit value" and counts surplus array elements where the
    // others stop at trailing characters.
    std::string buffered;
};

// T appears in no parameter, so the caller has to name the record type.
template <class T>
void check(std::span<const Row> rows) {
    for (const Row& r : rows) {
        // Adds the input to any failure below, which would otherwise show only the messages.
        SCOPED_TRACE(r.input);
        EXPECT_EQ(outcome<T>(Source::text, r.input), r.text) << "text";
        EXPECT_EQ(outcome<T>(Source::bytes, r.input), r.text) << "bytes";
        EXPECT_EQ(outcome<T>(Source::buffered, r.input), r.buffered) << "buffered";
    }
}

// The tail of the unknown field message, with the names in declaration order. A new member of the
// claim has to be added here as well.
constexpr const char* kClaimNames =
    "expected one of `format`, `claim_id`, `issuer_identity`, `issuer_callsign`, `counterparty_callsign`, "
    "`start_utc`, `frequency_hz`, `band`, `mode`, `mode_group`, `station_context`, `issued_at`, "
    "`source_qso_commitment`";

// Feeds several accepted spellings of one claim and expects a single written form. For the station
// context, {} and [] both mean that there is no grid.
TEST(ClaimForms, AClaimIsWrittenInTheOrderOfEachFormWhateverTheOrderRead) {
    // Reversed members, a braced upper-case id, the object form of the mode
    // group, no frequency and an empty station context.
    const std::string input = kClaim.without("frequency_hz")
                                  .with("claim_id", R"("{3F2B8C1E-7A4D-4E9B-8C2F-1D6A5B4E3C21}")")
                                  .with("mode_group", R"({ "DATA" : null })")
                                  .with("station_context", "{}")
                                  .reversed()
                                  .object();
    const QsoClaim claim = read_qso_claim(input);
    // A missing frequency is not an error: it reads as no value and is written back as null, as
    // the compact text below shows.
    EXPECT_EQ(claim.frequency_hz, std::nullopt);
    EXPECT_EQ(claim.station_context.grid, std::nullopt);

    // Built from the unreversed sample, so it also proves that the id lost its braces and capitals
    // and that the mode group became a plain string again.
    const std::string compact =
        kClaim.with("frequency_hz", "null").with("station_context", R"({"grid":null})").object();
    EXPECT_EQ(json::to_compact(claim), compact);
    // Keys are sorted by name, so band comes first and format only fourth. The text is written out
    // by hand because Members can only give declaration order.
    const std::string canonical =
        R"({"band":"20m","claim_id":"3f2b8c1e-7a4d-4e9b-8c2f-1d6a5b4e3c21","counterparty_callsign":"Q1ABC",)"
        R"("format":"korvale.qso-claim/1","frequency_hz":null,"issued_at":"2024-05-02T08:30:00Z",)"
        R"("issuer_callsign":"SP1ABC","issuer_identity":"ab","mode":"FT8","mode_group":"DATA",)"
        R"("source_qso_commitment":"cc","start_utc":"2024-05-01T12:00:00Z","station_context":{"grid":null}})";
    EXPECT_EQ(json::to_canonical(claim), canonical);
    // Turning a record into a value loses the declaration order, so even the compact writer gives
    // the canonical text for it.
    EXPECT_EQ(json::write_compact(json::to_value(claim)), canonical);
    EXPECT_EQ(json::to_pretty(StationContext{"JO90"}), "{\n  \"grid\": \"JO90\"\n}");

    // The positional form reads the same claim.
    EXPECT_EQ(read_qso_claim(kClaim.with("frequency_hz", "null").with("station_context", "[]").array()), claim);
}

// Checks that the choice of form reaches the nested records: the outer claim and grant are in the
// same order either way, but the body inside starts with format in one form and band in the other.
TEST(ClaimForms, EnvelopesAndLocalClaimsNestTheirRecordsInTheirOwnForm) {
    const ClaimEnvelope envelope = sample_envelope();
    const std::string compact = json::to_compact(envelope);
    EXPECT_TRUE(compact.starts_with(R"({"claim":{"body":{"format":"korvale.qso-claim/1",)")) << compact;
    EXPECT_NE(compact.find(R"("signer":")"), std::string::npos);
    // find returns the first match, so this compares the members of the signed claim, which comes
    // before the grant.
    EXPECT_LT(compact.find(R"("signer":)"), compact.find(R"("signature":)"));
    const std::string canonical = json::to_canonical(envelope);
    EXPECT_TRUE(canonical.starts_with(R"({"claim":{"body":{"band":"20m",)")) << canonical;
    // The order turns round here because names are sorted: "signature" and "signer" first differ
    // at the fifth letter, and a comes before e.
    EXPECT_GT(canonical.find(R"("signer":)"), canonical.find(R"("signature":)"));

    // The pretty form keeps declaration order, indents by two spaces and ends at the closing brace
    // with no newline after it.
    const std::string pretty = claim_to_pretty_json(envelope);
    EXPECT_TRUE(pretty.starts_with("{\n  \"claim\": {\n    \"body\": {\n      \"format\": ")) << pretty;
    EXPECT_TRUE(pretty.ends_with("\n}"));
    EXPECT_EQ(read_claim_envelope(pretty), envelope);

    // Grant first, claim second, reads the same; the contact id comes back
    // lower-case whatever case it was stored in.
    const std::string swapped =
        R"({"grant":)" + json::to_compact(envelope.grant) + R"(,"claim":)" + json::to_compact(envelope.claim) + "}";
    EXPECT_EQ(read_claim_envelope(swapped), envelope);
    // The id is given as 32 digits without hyphens and comes back with them. The empty salt is a
    // value of its own and has to be written again, not left out.
    const LocalClaim local =
        read_local_claim(R"({"salt":"","qso_id":"0B5E1F3A8C2D4E6F9A1B7C3D5E2F4A60","envelope":)" + compact + "}");
    EXPECT_EQ(local.envelope, envelope);
    EXPECT_EQ(json::to_compact(local),
              R"({"envelope":)" + compact + R"(,"qso_id":"0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60","salt":""})");
    // Envelope, qso_id and salt are already in alphabetical order, so the two forms of a local
    // claim differ only inside the envelope.
    EXPECT_EQ(json::to_canonical(local),
              R"({"envelope":)" + canonical + R"(,"qso_id":"0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60","salt":""})");
}

TEST(ClaimForms, ProofsLinksAndDivergencesKeepDeclarationOrderCompactAndKeyOrderCanonical) {
    // Since with() finds members by name, it works on the reversed list too. The id is in its urn
    // form and the status in its object form, with null as the content.
    const std::string proof_text = kProof.reversed()
                                       .with("proof_id", R"("urn:uuid:9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D")")
                                       .with("status", R"({"peer_cryptographic_match":null})")
                                       .object();
    const PeerMatchProof proof = json::from_text<PeerMatchProof>(proof_text);
    EXPECT_EQ(proof.status, MatchStatus::peer_cryptographic_match);
    // Both special spellings are gone on output: the id is plain lower-case text and the status a
    // string.
    EXPECT_EQ(json::to_compact(proof), kProof.with("status", R"("peer_cryptographic_match")").object());
    // Sorting applies at each level: frequency moves ahead of suffix, and in the profile
    // narrow_tolerance_hz moves ahead of time_window_seconds.
    EXPECT_EQ(json::to_canonical(proof),
              R"({"accepted_divergence":{"frequency":false,"suffix":true},"format":"korvale.peer-match-proof/1",)"
              R"("local_claim_digest":"l","local_identity":"li","peer_claim_digest":"p","peer_identity":"pi",)"
              R"("profile":{"id":"korvale.match-profile/1","narrow_tolerance_hz":1000,"time_window_seconds":120,)"
              R"("wide_tolerance_hz":5000},"proof_id":"9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d",)"
              R"("qso_id":"0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60","recorded_at":"2024-05-03T10:00:00Z",)"
              R"("source_qso_commitment":"c","status":"peer_cryptographic_match"})");
    // Compares two reads of the same sample, so a member read from the wrong position would show
    // up as a difference.
    EXPECT_EQ(json::from_text<PeerMatchProof>(kProof.array()), json::from_text<PeerMatchProof>(kProof.object()));

    const PeerLinkRecord link = json::from_text<PeerLinkRecord>(
        kLink.reversed().with("collection", R"("6F1C2A9E0B7D4C1E9A3F2D5E8B7C4A10")").object());
    EXPECT_EQ(json::to_compact(link), kLink.object());
    EXPECT_EQ(json::to_canonical(link),
              R"({"collection":"6f1c2a9e-0b7d-4c1e-9a3f-2d5e8b7c4a10","format":"korvale.peer-link/1",)"
              R"("identity":"ab","label":"Q1ABC","linked_at":"2024-05-03T10:00:00Z"})");

    // The short shape in positional form. An empty label and the extra spaces after the comma are
    // accepted.
    const PeerLink listed = read_peer_link(R"(["ab","",  "2024-05-03T10:00:00Z"])");
    EXPECT_EQ(json::write_compact(json::to_value(listed)),
              R"({"identity":"ab","label":"","linked_at":"2024-05-03T10:00:00Z"})");

    // The two flags differ on purpose: with equal ones, a mix-up of suffix and frequency would not
    // show.
    const Divergence d{false, true};
    EXPECT_EQ(json::to_compact(d), R"({"suffix":false,"frequency":true})");
    EXPECT_EQ(json::to_canonical(d), R"({"frequency":true,"suffix":false})");
}

TEST(ClaimReaders, QsoClaimRefusalsNameWhatTheFamilyOfReaderSaw) {
    const std::string ok = "ok";
    // A column is normally that of the last character read. Up to the comma after format the
    // object takes 32 characters and "claim_id": takes 11 more, so the 5 stands at column 44 and
    // the ten characters of "3f2b8c1e" end at 53. A missing field is noticed at the closing brace,
    // and with two missing band is named because a missing station context is no error to report
    // first. 18446744073709551615 is the largest u64, and 1e3 is refused as a floating point
    // number although its value is whole.
    const Row rows[] = {
        {kClaim.without("frequency_hz").object(), ok, ok},
        {kClaim.with("frequency_hz", "18446744073709551615").with("station_context", R"(["JO90"])").object(), ok, ok},
        {kClaim.without("station_context").without("band").object(), "missing field `band` at line 1 column 320",
         "missing field `band`"},
        {kClaim.plus("extra", "null").object(),
         std::string("unknown field `extra`, ") + kClaimNames + " at line 1 column 376",
         std::string("unknown field `extra`, ") + kClaimNames},
        {kClaim.plus("format", "5").object(), "duplicate field `format` at line 1 column 377",
         "duplicate field `format`"},
        {kClaim.without("source_qso_commitment").array(),
         "invalid length 12, expected struct QsoClaim with 13 elements at line 1 column 176",
         "invalid length 12, expected struct QsoClaim with 13 elements"},
        {kClaim.plus("x", "0").array(), "trailing characters at line 1 column 182",
         "invalid length 14, expected 13 elements in sequence"},
        {"5", "invalid type: integer `5`, expected struct QsoClaim at line 1 column 1",
         "invalid type: integer `5`, expected struct QsoClaim"},
        {kClaim.with("claim_id", "5").object(),
         "invalid type: integer `5`, expected a formatted UUID string at line 1 column 44",
         "invalid type: integer `5`, expected a formatted UUID string"},
        {kClaim.with("claim_id", R"("3f2b8c1e")").object(),
         "UUID parsing failed: invalid length: expected length 32 for simple format, found 8 at line 1 column 53",
         "UUID parsing failed: invalid length: expected length 32 for simple format, found 8"},
        {kClaim.with("frequency_hz", "-1").object(), "invalid value: integer `-1`, expected u64 at line 1 column 216",
         "invalid value: integer `-1`, expected u64"},
        {kClaim.with("frequency_hz", "1e3").object(),
         "invalid type: floating point `1000.0`, expected u64 at line 1 column 217",
         "invalid type: floating point `1000.0`, expected u64"},
        {kClaim.with("frequency_hz", R"("14")").object(),
         "invalid type: string \"14\", expected u64 at line 1 column 218", "invalid type: string \"14\", expected u64"},
        {kClaim.with("station_context", "null").object(),
         "invalid type: null, expected struct StationContext at line 1 column 291",
         "invalid type: unit value, expected struct StationContext"},
        {kClaim.with("station_context", R"({"grid":null,"Grid":null})").object(),
         "unknown field `Grid`, expected `grid` at line 1 column 306", "unknown field `Grid`, expected `grid`"},
        {kClaim.with("station_context", R"(["JO90",null])").object(), "trailing characters at line 1 column 296",
         "invalid length 2, expected 1 element in sequence"},
    };
    check<QsoClaim>(rows);
}

TEST(ClaimReaders, ModeGroupsAndStatusesReadByNameOnly) {
    const std::string ok = "ok";
    const std::string groups = "expected one of `CW`, `PHONE`, `DATA`, `IMAGE`, `OTHER`";
    // Puts the group into a full claim, where its value starts at column 263; the columns below
    // count from there.
    const auto claim_with = [](std::string group) { return kClaim.with("mode_group", std::move(group)).object(); };
    const Row rows[] = {
        {claim_with(R"("\u0043W")"), ok, ok},
        {claim_with(R"({"IMAGE":null})"), ok, ok},
        {claim_with(R"("data")"), "unknown variant `data`, " + groups + " at line 1 column 268",
         "unknown variant `data`, " + groups},
        {claim_with(R"(" CW")"), "unknown variant ` CW`, " + groups + " at line 1 column 267",
         "unknown variant ` CW`, " + groups},
        {claim_with(R"({"DATA":{}})"), "invalid type: map, expected unit at line 1 column 270", ok},
        {claim_with(R"({"CW":null,"PHONE":null})"), "expected value at line 1 column 272",
         "invalid value: map, expected map with a single key"},
        {claim_with("2"), "expected value at line 1 column 263", "invalid type: integer `2`, expected string or map"},
        {claim_with("{}"), "expected value at line 1 column 264", "invalid value: map, expected map with a single key"},
    };
    check<QsoClaim>(rows);
    // The object form is accepted on input only; the group is written back as a string.
    EXPECT_EQ(json::to_compact(read_qso_claim(claim_with(R"({"IMAGE":null})"))), claim_with(R"("IMAGE")"));

    const std::string statuses =
        "expected one of `peer_candidate`, `peer_candidate_ambiguous`, `peer_cryptographic_match`";
    // The status follows the same rules inside a proof. Its value starts at column 388, so the 16
    // characters of "Peer_candidate" with its quotes end at 403.
    const Row status_rows[] = {
        {kProof.with("status", R"("Peer_candidate")").object(),
         "unknown variant `Peer_candidate`, " + statuses + " at line 1 column 403",
         "unknown variant `Peer_candidate`, " + statuses},
        {kProof.with("status", "2").object(), "expected value at line 1 column 388",
         "invalid type: integer `2`, expected string or map"},
    };
    check<PeerMatchProof>(status_rows);
}

TEST(ClaimReaders, ProofsProfilesAndDivergencesRefuseNullsAndWrongNumbers) {
    const std::string ok = "ok";
    // Wraps the changed profile in a full proof, so the columns count from the start of the proof
    // and not of the profile.
    const auto profile = [](const Members& m) { return kProof.with("profile", m.object()).object(); };
    // The time window is signed, so -5 is read, while 9223372036854775808 is one above the largest
    // i64. The tolerances are unsigned and refuse -1. A repeated name is refused before its value
    // is looked at: the divergence starts at column 427 and the second "suffix" ends at 449, so
    // the string "x" behind it is not what the message is about. Unlike the claim's frequency, a
    // missing divergence is an error.
    const Row rows[] = {
        {profile(kProfile.with("time_window_seconds", "-5")), ok, ok},
        {profile(kProfile.with("time_window_seconds", "9223372036854775808")),
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 172",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {profile(kProfile.with("time_window_seconds", "120.0")),
         "invalid type: floating point `120.0`, expected i64 at line 1 column 158",
         "invalid type: floating point `120.0`, expected i64"},
        {profile(kProfile.with("narrow_tolerance_hz", "-1")),
         "invalid value: integer `-1`, expected u64 at line 1 column 181", "invalid value: integer `-1`, expected u64"},
        {profile(kProfile.plus("tolerance", "1")),
         "unknown field `tolerance`, expected one of `id`, `time_window_seconds`, `narrow_tolerance_hz`, "
         "`wide_tolerance_hz` at line 1 column 220",
         "unknown field `tolerance`, expected one of `id`, `time_window_seconds`, `narrow_tolerance_hz`, "
         "`wide_tolerance_hz`"},
        {kProof.with("profile", R"("korvale.match-profile/1")").object(),
         "invalid type: string \"korvale.match-profile/1\", expected struct MatchProfile at line 1 column 124",
         "invalid type: string \"korvale.match-profile/1\", expected struct MatchProfile"},
        {kProof.with("accepted_divergence", "null").object(),
         "invalid type: null, expected struct Divergence at line 1 column 430",
         "invalid type: unit value, expected struct Divergence"},
        {kProof.without("accepted_divergence").object(), "missing field `accepted_divergence` at line 1 column 441",
         "missing field `accepted_divergence`"},
        {kProof.with("accepted_divergence", R"({"suffix":true,"suffix":"x"})").object(),
         "duplicate field `suffix` at line 1 column 449", "duplicate field `suffix`"},
        {kProof.with("accepted_divergence", R"({"Suffix":true})").object(),
         "unknown field `Suffix`, expected `suffix` or `frequency` at line 1 column 435",
         "unknown field `Suffix`, expected `suffix` or `frequency`"},
        {kProof.with("accepted_divergence", R"({"suffix":1,"frequency":true})").object(),
         "invalid type: integer `1`, expected a boolean at line 1 column 437",
         "invalid type: integer `1`, expected a boolean"},
        {kProof.with("accepted_divergence", "[true]").object(),
         "invalid length 1, expected struct Divergence with 2 elements at line 1 column 432",
         "invalid length 1, expected struct Divergence with 2 elements"},
        {kProof.without("recorded_at").array(),
         "invalid length 11, expected struct PeerMatchProof with 12 elements at line 1 column 292",
         "invalid length 11, expected struct PeerMatchProof with 12 elements"},
        {kProof.plus("x", R"("")").array(), "trailing characters at line 1 column 316",
         "invalid length 13, expected 12 elements in sequence"},
    };
    check<PeerMatchProof>(rows);
}

TEST(ClaimReaders, LinksEnvelopesAndLocalClaimsRefuseOtherShapes) {
    // A label may be empty but not null. The array without linked_at is one element short, which
    // is noticed at its closing bracket.
    const Row link_rows[] = {
        {kLink.with("label", "null").object(), "invalid type: null, expected a string at line 1 column 112",
         "invalid type: unit value, expected a string"},
        {kLink.with("collection", "{}").object(),
         "invalid type: map, expected a formatted UUID string at line 1 column 45",
         "invalid type: map, expected a formatted UUID string"},
        {kLink.without("linked_at").array(),
         "invalid length 4, expected struct PeerLinkRecord with 5 elements at line 1 column 75",
         "invalid length 4, expected struct PeerLinkRecord with 5 elements"},
    };
    check<PeerLinkRecord>(link_rows);

    // A row of `peer_links` holds the short shape only.
    const Row listed_rows[] = {
        {kLink.object(), "unknown field `format`, expected one of `identity`, `label`, `linked_at` at line 1 column 9",
         "unknown field `format`, expected one of `identity`, `label`, `linked_at`"},
        {R"(["ab","x"])", "invalid length 2, expected struct PeerLink with 3 elements at line 1 column 10",
         "invalid length 2, expected struct PeerLink with 3 elements"},
    };
    // The full record fails at its very first name: the brace and the eight characters of "format"
    // with its quotes end at column 9.
    check<PeerLink>(listed_rows);

    // The columns below depend on the length of these two texts, 721 characters for the claim and
    // 515 for the grant, so a change to the sample envelope changes them.
    const std::string claim = json::to_compact(sample_envelope().claim);
    const std::string grant = json::to_compact(sample_envelope().grant);
    // With the claim alone, nine characters for {"claim": and 721 for the claim put the closing
    // brace at column 731, where the missing grant is noticed.
    const Row envelope_rows[] = {
        {"[" + claim + "]", "invalid length 1, expected struct ClaimEnvelope with 2 elements at line 1 column 723",
         "invalid length 1, expected struct ClaimEnvelope with 2 elements"},
        {R"({"Claim":)" + claim + "}", "unknown field `Claim`, expected `claim` or `grant` at line 1 column 8",
         "unknown field `Claim`, expected `claim` or `grant`"},
        {R"({"claim":)" + claim + "}", "missing field `grant` at line 1 column 731", "missing field `grant`"},
        {R"({"claim":)" + claim + R"(,"grant":)" + grant + R"(,"format":1})",
         "unknown field `format`, expected `claim` or `grant` at line 1 column 1263",
         "unknown field `format`, expected `claim` or `grant`"},
    };
    check<ClaimEnvelope>(envelope_rows);

    const std::string envelope = json::to_compact(sample_envelope());
    // In the last row the inner envelope ends at column 743 and fails there, so the qso_id "x",
    // which is no UUID, is not reached.
    const Row local_rows[] = {
        {"[" + envelope + R"(,"0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60","s","x"])",
         "trailing characters at line 1 column 1301", "invalid length 4, expected 3 elements in sequence"},
        {"[" + envelope + R"(,"0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60"])",
         "invalid length 2, expected struct LocalClaim with 3 elements at line 1 column 1296",
         "invalid length 2, expected struct LocalClaim with 3 elements"},
        {R"({"envelope":{"claim":)" + claim + R"(},"qso_id":"x","salt":""})",
         "missing field `grant` at line 1 column 743", "missing field `grant`"},
    };
    check<LocalClaim>(local_rows);
}

TEST(ClaimReaders, SignedEnvelopesTakeAnyStringsAndRefuseOtherMembers) {
    const std::string body = kLink.object();
    const std::string ok = "ok";
    // Reading checks only that signer and signature are strings: an empty signature and "not a
    // key" both pass, so a record that reads well is not yet a verified one. With both body and
    // signer missing, the first declared one, body, is named. The messages say Signed and do not
    // tell which kind of body was expected.
    const Row rows[] = {
        {R"({"signature":"","body":)" + body + R"(,"signer":"not a key"})", ok, ok},
        {"[" + body + R"(,"k","s"])", ok, ok},
        {"[" + body + R"(,"k"])", "invalid length 2, expected struct Signed with 3 elements at line 1 column 157",
         "invalid length 2, expected struct Signed with 3 elements"},
        {"[" + body + R"(,"k","s","x"])", "trailing characters at line 1 column 162",
         "invalid length 4, expected 3 elements in sequence"},
        {R"({"body":)" + body + R"(,"signer":"k"})", "missing field `signature` at line 1 column 173",
         "missing field `signature`"},
        {R"({"signature":"s"})", "missing field `body` at line 1 column 17", "missing field `body`"},
        {R"({"body":)" + body + R"(,"format":"x","signer":"k","signature":"s"})",
         "unknown field `format`, expected one of `body`, `signer`, `signature` at line 1 column 168",
         "unknown field `format`, expected one of `body`, `signer`, `signature`"},
        {R"({"body":)" + body + R"(,"signer":null,"signature":"s"})",
         "invalid type: null, expected a string at line 1 column 173", "invalid type: unit value, expected a string"},
        {"7", "invalid type: integer `7`, expected struct Signed at line 1 column 1",
         "invalid type: integer `7`, expected struct Signed"},
    };
    check<SignedPeerLink>(rows);
    // The named reader function takes the members in any order too, and the nested body arrives
    // with its fields filled.
    EXPECT_EQ(read_signed_peer_link_record(R"({"signature":"","body":)" + body + R"(,"signer":"k"})").body.label,
              "Q1ABC");
}

TEST(ClaimReaders, ListsAreArraysWhoseFirstBadElementFailsTheList) {
    using Claims = std::vector<ClaimEnvelope>;
    const std::string one = json::to_compact(sample_envelope());
    // In the last row the bracket, the first envelope, a comma and the nine characters of
    // {"claim": come before the 1, which puts it at one.size() + 12. The element fails there,
    // before its missing grant could be noticed.
    const Row rows[] = {
        {"[]", "ok", "ok"},
        {"[" + one + "," + one + "]", "ok", "ok"},
        {"null", "invalid type: null, expected a sequence at line 1 column 4",
         "invalid type: unit value, expected a sequence"},
        {"[" + one + R"(,{"claim":1}])",
         "invalid type: integer `1`, expected struct Signed at line 1 column " + std::to_string(one.size() + 12),
         "invalid type: integer `1`, expected struct Signed"},
    };
    check<Claims>(rows);
}

TEST(ClaimReaders, TheByteReaderRefusesStringsThatAreNotUtf8) {
    // The byte 0xff cannot occur in UTF-8. The label's value starts at column 109 and its closing
    // quote stands at 113, so the error is reported once the whole string has been read.
    const std::string input = kLink.with("label", "\"Q1\xff\"").object();
    EXPECT_EQ(outcome<PeerLinkRecord>(Source::bytes, input), "invalid unicode code point at line 1 column 113");
}

TEST(ClaimReaders, AnAbsentAcceptedArgumentAcceptsNoDivergenceAndNullIsRefused) {
    // A null pointer stands for an argument that was not given and yields the default divergence.
    EXPECT_EQ(read_divergence_request(nullptr), Divergence{});
    // The positional form works here as well: suffix comes first, then frequency.
    const json::Value pair = json::parse_buffered(std::string_view("[true,false]"));
    EXPECT_EQ(read_divergence_request(&pair), (Divergence{true, false}));
    // A JSON null is an argument that was given, so it is refused and not treated as absent. The
    // message says null here, where the buffered rows above say unit value.
    const json::Value null = json::parse_buffered(std::string_view("null"));
    EXPECT_EQ(testing_support::error_of([&] { (void)read_divergence_request(&null); }),
              "invalid type: null, expected struct Divergence");
}

TEST(ClaimForms, ThePreviewIsAValueWithEveryListWrittenEvenWhenEmpty) {
    QslPreview preview;
    preview.identity = "ab";
    preview.callsigns = {"Q1ABC", "Q1ABC/P"};
    // The third member is the list of candidates, left empty so that the text below has to show it
    // as [].
    preview.entries.push_back({"d1", sample_claim(), {}});
    // Writing goes through a value, so keys come out sorted: in an entry candidates precedes
    // claim, and claim precedes digest.
    const std::string text = json::write_compact(json::to_value(preview));
    EXPECT_TRUE(text.starts_with(R"({"callsigns":["Q1ABC","Q1ABC/P"],"entries":[{"candidates":[],"claim":{"band":)"))
        << text;
    // The test does not set known, so this also fixes its default as false.
    EXPECT_TRUE(text.ends_with(R"(},"digest":"d1"}],"identity":"ab","known":false})")) << text;
}

}  // namespace
}  // namespace korvale::claim
