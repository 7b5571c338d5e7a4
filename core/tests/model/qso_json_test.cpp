/*
 * Pins how a contact is read from and written to JSON. Reading is tested along two paths, straight
 * from text and through a parsed value tree, which differ on repeated keys, on positions in
 * messages and on a few odd forms. Writing is tested in declaration order and in sorted order,
 * with the rule for which empty members are left out. Helpers build valid texts around one set of
 * required members, so the expected columns follow from their lengths.
 */
#include "model/qso_json.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "fixtures.hpp"

namespace korvale::model {
namespace {

// Band and mode are kept out so that a test can omit or repeat them. The text is 98 bytes long,
// and with two braces around it the missing band is reported at column 100.
const std::string kRequired =
    R"("station_callsign":"SP5ABC","call":"DL1XYZ","operator":"SP5ABC","start_utc":"2024-05-01T10:00:00Z")";
// The rest must be empty or start with a comma. It begins at column 126: one brace, 98 required
// bytes and 13 each for band and mode come before it.
std::string with_required(const std::string& rest) {
    return "{" + kRequired + R"(,"band":"20m","mode":"SSB")" + rest + "}";
}

// Reads while scanning the text, so messages end with a line and column.
std::string qso_text_error(const std::string& text) {
    return testing::error_of([&] { json::from_text<Qso>(text); });
}

// Builds the tree first. By then positions are lost and repeated keys are already merged, so
// messages and results can differ from the direct read.
std::string qso_value_error(const std::string& text) {
    return testing::error_of([&] { json::from_buffered<Qso>(json::parse_value(text)); });
}

// The 16 names in declaration order, which is also the order of elements when a contact is given
// as an array.
const char* const kAllKeys =
    "`station_callsign`, `call`, `operator`, `start_utc`, `end_utc`, `band`, `mode`, `submode`, `frequency_hz`, "
    "`rst_sent`, `rst_rcvd`, `gridsquare`, `my_gridsquare`, `references`, `comment`, `fields`";

TEST(QsoJsonRead, ErrorsFromText) {
    // The expected text is the full message, or "ok" when the read succeeds.
    struct Case {
        std::string input;
        std::string expected;
    };
    // Numbers are sorted by how they are spelled before their range is checked. An integer -5 is
    // an invalid value, but 1.0, 1e3 and -0 count as floating point and are an invalid type. So
    // does 18446744073709551616, one more than a u64 can hold. For end_utc and frequency_hz null
    // means absent; for submode, references and fields it is an error. A side may also be written
    // as an object with a null inside, {"local":null}.
    const std::vector<Case> cases{
        {with_required(""), "ok"},
        {"{" + kRequired + "}", "missing field `band` at line 1 column 100"},
        {R"({"station_callsign":"A","operator":"B","start_utc":"C","mode":"x"})",
         "missing field `call` at line 1 column 66"},
        {with_required(R"(,"Band":1)"),
         std::string("unknown field `Band`, expected one of ") + kAllKeys + " at line 1 column 132"},
        {"{" + kRequired + R"(,"band":"20m","band":"40m","mode":"SSB"})",
         "duplicate field `band` at line 1 column 119"},
        {with_required(R"(,"submode":null)"), "invalid type: null, expected a string at line 1 column 140"},
        {with_required(R"(,"references":null)"), "invalid type: null, expected a sequence at line 1 column 143"},
        {with_required(R"(,"fields":null)"), "invalid type: null, expected a map at line 1 column 139"},
        {with_required(R"(,"end_utc":null,"frequency_hz":null)"), "ok"},
        {with_required(R"(,"frequency_hz":-5)"), "invalid value: integer `-5`, expected u64 at line 1 column 143"},
        {with_required(R"(,"frequency_hz":1.0)"),
         "invalid type: floating point `1.0`, expected u64 at line 1 column 144"},
        {with_required(R"(,"frequency_hz":1e3)"),
         "invalid type: floating point `1000.0`, expected u64 at line 1 column 144"},
        {with_required(R"(,"frequency_hz":-0)"),
         "invalid type: floating point `-0.0`, expected u64 at line 1 column 143"},
        {with_required(R"(,"frequency_hz":18446744073709551616)"),
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 161"},
        {with_required(R"(,"frequency_hz":"14")"), "invalid type: string \"14\", expected u64 at line 1 column 145"},
        {with_required(R"(,"references":[{"program":"P","code":"C"}])"), "missing field `side` at line 1 column 166"},
        {with_required(R"(,"references":[{"program":"P","code":"C","side":"LOCAL"}])"),
         "unknown variant `LOCAL`, expected `local` or `remote` at line 1 column 180"},
        {with_required(R"(,"references":[["P","C"]])"),
         "invalid length 2, expected struct Reference with 3 elements at line 1 column 149"},
        {with_required(R"(,"references":[{"program":"P","code":"C","side":{"local":null}}])"), "ok"},
        {with_required(R"(,"references":[{"program":"P","code":"C","side":{"local":{}}}])"),
         "invalid type: map, expected unit at line 1 column 182"},
        {with_required(R"(,"references":[{"program":"P","code":"C","side":5}])"),
         "expected value at line 1 column 174"},
        {with_required(R"(,"references":[{"program":"P","code":"C","side":"local","x":1}])"),
         "unknown field `x`, expected one of `program`, `code`, `side` at line 1 column 184"},
        {"{" + kRequired + R"(,"band":"20m","mode":"SSB")", "EOF while parsing an object at line 1 column 125"},
        {"[]", "invalid length 0, expected struct Qso with 16 elements at line 1 column 2"},
        {R"(["a","b","c","d"])", "invalid length 5, expected struct Qso with 16 elements at line 1 column 17"},
        {R"(["a","b","c","d",null,"f","g","h"])",
         "invalid length 8, expected struct Qso with 16 elements at line 1 column 34"},
        {R"(["a","b","c","d",null,"f","g","h",null])", "ok"},
        {R"(["a","b","c","d",null,"f","g","h",null,"","","","",[],"",{},1])",
         "trailing characters at line 1 column 61"},
        {"null", "invalid type: null, expected struct Qso at line 1 column 4"},
        {with_required("") + " x", "trailing characters at line 1 column 128"},
    };
    // The array cases count by position. Four elements report length 5, because end_utc in fifth
    // place may be missing and band, at index 5, is the first that may not. Eight elements stop at
    // frequency_hz, which an object may omit but an array may not; with nine, the remaining
    // members take their defaults. A seventeenth element is trailing text at column 61.
    for (const Case& c : cases) EXPECT_EQ(qso_text_error(c.input), c.expected) << c.input;
}

TEST(QsoJsonRead, ParsedValueKeepsLastOfRepeatedKey) {
    const std::string repeated = "{" + kRequired + R"(,"band":"20m","band":"40m","mode":"SSB"})";
    // The direct read refuses this same text as a duplicate field; the tree holds one band, and
    // the later value wins.
    EXPECT_EQ(json::from_buffered<Qso>(json::parse_value(repeated)).band, "40m");
    EXPECT_EQ(qso_value_error(with_required(R"(,"submode":"")") + ""), "ok");
    // The tree knows its full length, so the extra element is reported as 17 against 16, where the
    // direct read speaks of trailing characters.
    EXPECT_EQ(qso_value_error(R"(["a","b","c","d",null,"f","g","h",null,"","","","",[],"",{},1])"),
              "invalid length 17, expected 16 elements in sequence");
    // The same message as from text, but without a position.
    EXPECT_EQ(qso_value_error(R"(["a","b","c","d",null,"f","g","h"])"),
              "invalid length 8, expected struct Qso with 16 elements");
    EXPECT_EQ(qso_value_error(with_required(R"(,"frequency_hz":-5)")), "invalid value: integer `-5`, expected u64");
    // An empty object inside the side is accepted on this path, while the direct read wants null
    // there and refuses {}.
    const Qso q = json::from_buffered<Qso>(
        json::parse_value(with_required(R"(,"references":[{"program":"P","code":"C","side":{"remote":{}}}])")));
    EXPECT_EQ(q.references.at(0).side, Side::remote);
}

TEST(QsoJsonRead, BytesMustBeUtf8) {
    // The text is in three pieces because a raw string would keep \xff as four characters. The
    // byte 0xFF never occurs in UTF-8.
    const std::string bad = with_required(R"(,"comment":")"
                                          "\xff"
                                          R"(")");
    // Text is taken as given and its encoding is not checked; bytes are checked first and throw
    // Error. Callers holding input of unknown encoding therefore need from_bytes.
    EXPECT_NO_THROW(json::from_text<Qso>(bad));
    EXPECT_THROW(json::from_bytes<Qso>(as_bytes(bad)), Error);
    EXPECT_EQ(json::from_bytes<Qso>(as_bytes(with_required(""))), json::from_text<Qso>(with_required("")));
}

TEST(QsoJsonWrite, MinimalContactGainsOnlyAlwaysWrittenMembers) {
    const Qso q = json::from_text<Qso>(with_required(""));
    std::string out;
    json::write_compact(out, q);
    // Three members are written even when they hold nothing: frequency_hz as null, references as
    // [] and comment as "". Other empty members, such as submode and fields, are left out.
    EXPECT_EQ(out, "{" + kRequired + R"(,"band":"20m","mode":"SSB","frequency_hz":null,"references":[],"comment":""})");
    EXPECT_EQ(json::to_canonical(q),
              R"({"band":"20m","call":"DL1XYZ","comment":"","frequency_hz":null,"mode":"SSB","operator":"SP5ABC",)"
              R"("references":[],"start_utc":"2024-05-01T10:00:00Z","station_callsign":"SP5ABC"})");
    // Six members given plus the three that are written regardless.
    EXPECT_EQ(json::to_value(q).size(), 9u);
    // The tree writes its members in sorted order, so its compact text is the canonical text.
    EXPECT_EQ(json::write_compact(json::to_value(q)), json::to_canonical(q));
    // Measures the text without handing it over. The second argument is a limit: with one byte
    // less than needed there is no size at all, not a shortened one.
    EXPECT_EQ(json::compact_size(q, 1 << 20), out.size());
    EXPECT_EQ(json::compact_size(q, out.size() - 1), std::nullopt);
}

TEST(QsoJsonWrite, OmissionsEscapesAndRoundTrip) {
    Qso q = testing::valid_qso();
    q.end_utc = "";    // present though empty: written
    q.submode = "";    // empty: left out
    q.rst_sent = " ";  // not trimmed: written
    q.frequency_hz = 14'074'000;
    q.references = {{"IOTA", "EU-005", Side::local}};
    q.comment = "\"q\" \\ / \x7f \b\t\n\f\r \x01 \x1f zażółć";
    // The map orders its keys, so NAME is written before QTH even in the compact text.
    q.fields = {{"QTH", "Kraków"}, {"NAME", "Jan"}};
    std::string out;
    json::write_compact(out, q);
    EXPECT_EQ(out,
              R"({"station_callsign":"SP5ABC","call":"DL1XYZ","operator":"SP5ABC","start_utc":"2024-05-01T10:00:00Z",)"
              R"("end_utc":"","band":"20m","mode":"SSB","frequency_hz":14074000,"rst_sent":" ",)"
              R"("references":[{"program":"IOTA","code":"EU-005","side":"local"}],)"
              R"("comment":"\"q\" \\ / )"
              "\x7f"
              R"( \b\t\n\f\r \u0001 \u001f zażółć",)"
              R"("fields":{"NAME":"Jan","QTH":"Kraków"}})");
    // Equality covers the omissions as well: end_utc must return as present and empty, while
    // submode, not written at all, must return as an empty string.
    EXPECT_EQ(json::from_text<Qso>(out), q);
    EXPECT_EQ(json::from_text<Qso>(json::to_canonical(q)), q);
    EXPECT_EQ(json::from_buffered<Qso>(json::to_value(q)), q);
    std::string ref;
    json::write_compact(ref, q.references[0]);
    EXPECT_EQ(ref, R"({"program":"IOTA","code":"EU-005","side":"local"})");
    EXPECT_EQ(json::to_canonical(q.references[0]), R"({"code":"EU-005","program":"IOTA","side":"local"})");
    // A side is a bare JSON string, not an object.
    EXPECT_EQ(json::from_text<Side>(R"("remote")"), Side::remote);
}

TEST(QsoJsonWrite, SortedTextIsTheTextOfTheValue) {
    // Replies carry contacts written straight as text: byte for byte what
    // writing their value trees gives, whatever the contact holds.
    Qso full = testing::valid_qso();
    // This contact fills every member, so any one put in the wrong place by the sorted writer
    // would show.
    full.end_utc = "2024-05-01T10:05:00Z";
    full.submode = "USB";
    full.frequency_hz = 14'250'000;
    full.rst_sent = "59";
    full.rst_rcvd = "57";
    full.gridsquare = "JO91";
    full.my_gridsquare = "KO02";
    full.references = {{"POTA", "SP-0001", Side::remote}, {"IOTA", "EU-005", Side::local}};
    // The last three bytes are U+2028, a line separator that JSON allows unescaped; both writers
    // must treat it alike.
    full.comment = "\"q\" \\ \x7f \b\t\n \x01 zażółć 日本 \xe2\x80\xa8";
    // Laid-over confirmations, unusual names that order differently by
    // bytes and by escaped tokens, an empty value.
    full.fields = {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"},
                   {"LOTW_QSL_RCVD", "Y"},
                   {"QSL_RCVD", "Y"},
                   {"QTH", "Kraków"},
                   {"NAME", ""},
                   {"X", "1"},
                   {"X!", "2"},
                   {"X\n", "3"},
                   {"X\"", "4"}};
    Qso bare = testing::valid_qso();
    bare.comment = "";
    // Differs from bare in one point, an end that is present but empty against one that is absent.
    // The first is written and the second is not.
    Qso blank_end = bare;
    blank_end.end_utc = "";
    for (const Qso& q : {full, bare, blank_end}) {
        std::string out;
        json::write_sorted(out, q);
        EXPECT_EQ(out, json::write_compact(json::to_value(q)));
        // Agreeing with the tree is not enough: both could lose the same member, which reading
        // back would reveal.
        EXPECT_EQ(json::from_text<Qso>(out), q);
    }
}

TEST(QsoJsonWrite, CanonicalIgnoresInputMemberOrder) {
    const std::string a = with_required(R"(,"fields":{"B":"2","A":"1"},"gridsquare":"JO90")");
    // The members differ in order at both levels, the contact and its extra fields, so both levels
    // have to be sorted for the texts to match.
    const std::string b =
        R"({"gridsquare":"JO90","mode":"SSB","fields":{"A":"1","B":"2"},"band":"20m",)" + kRequired + "}";
    EXPECT_EQ(json::to_canonical(json::from_text<Qso>(a)), json::to_canonical(json::from_text<Qso>(b)));
}

}  // namespace
}  // namespace korvale::model
