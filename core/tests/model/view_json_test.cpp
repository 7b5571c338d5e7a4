/*
 * Checks how the view types (Change, ErasedEvent, Confirmation, QsoView, Variant) are read from
 * JSON and written back, down to the exact error text. Tables of inputs pass through check_both,
 * which reads each input once straight from text, where errors carry a line and column, and once
 * from an already parsed value, where they do not. The round-trip tests then write values in
 * compact and canonical form and read them back. The last tests cover the row derived from a view,
 * the text kept by a HeadDigest and the band list. Expected columns are counted by hand from the
 * input strings, so changing a shared string below shifts them.
 */
#include "model/view_json.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "fixtures.hpp"

namespace korvale::model {
namespace {

// 36 characters long; the columns expected in the ErasedEvent and QsoView tables count on that
// length.
const std::string kViewId = "00000000-0000-4000-8000-000000000001";
// 88 characters long. In {"qso":...} it follows 7 characters and precedes one brace, so the object
// ends at 7 + 88 + 1 = 96, the column expected for the missing `kind`. The values are placeholders
// such as "D" for a time, so a read that gives "ok" shows that these members are taken as plain
// text.
const std::string kQso = R"({"station_callsign":"A","call":"B","operator":"C","start_utc":"D","band":"E","mode":"F"})";

using testing::error_of;

// One input with its expected outcome on both reading paths. The outcome "ok" stands for a read
// that succeeds; anything else is the complete error message.
struct ErrorCase {
    std::string input;
    std::string text;      // from text, with position
    std::string buffered;  // from a parsed value; empty: as text without position
};

std::string without_position(const std::string& s) {
    const auto at = s.rfind(" at line ");
    return at == std::string::npos ? s : s.substr(0, at);
}

// Both readers are passed in as functions, so one loop serves each type. The input is printed on a
// mismatch, since the loop gives no other hint of which row failed.
void check_both(const std::vector<ErrorCase>& cases, const std::function<void(std::string_view)>& from_text,
                const std::function<void(const json::Value&)>& from_value) {
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(error_of([&] { from_text(c.input); }), c.text) << c.input;
        // An empty buffered field means that both paths agree apart from the position. A row must
        // fill it in where they differ, even when the parsed value reads well: then it says "ok",
        // because leaving it empty would demand the text error.
        const std::string expected = c.buffered.empty() ? without_position(c.text) : c.buffered;
        EXPECT_EQ(error_of([&] { from_value(json::parse_value(c.input)); }), expected) << c.input;
    }
}

// With `kind` first, the content is judged as it is read: in {"kind":"delete","qso":{}} the error
// stands at column 25, the end of the inner map. With `qso` first, the content has to be held
// until the kind is known, so {"qso":{},"kind":"delete"} reports column 26, the end of the whole
// object.
TEST(ChangeJson, ReadsEitherMemberOrderAndArrays) {
    // The paths differ mainly in three ways. A parsed value keeps the last of repeated keys, so a
    // second `kind` is a duplicate only in text. It takes a number as the variant's position, so 3
    // means `purge` (put 0, delete 1, restore 2) and the empty list fits it, while text refuses
    // the number. And text stops after the last expected array element with "trailing characters",
    // where the parsed value can report the full length.
    const std::vector<ErrorCase> cases{
        {R"({"kind":"delete"})", "ok", ""},
        {R"({"kind":"delete","qso":null})", "ok", ""},
        {R"({"qso":null,"kind":"delete"})", "ok", ""},
        {R"({"kind":"delete","qso":{}})", "invalid type: map, expected unit variant Change::Delete at line 1 column 25",
         ""},
        {R"({"qso":{},"kind":"delete"})", "invalid type: map, expected unit variant Change::Delete at line 1 column 26",
         ""},
        {R"({"kind":"delete","qso":1})",
         "invalid type: integer `1`, expected unit variant Change::Delete at line 1 column 24", ""},
        {R"({"kind":"put"})", "missing field `qso` at line 1 column 14", ""},
        {R"({"qso":)" + kQso + "}", "missing field `kind` at line 1 column 96", ""},
        {"{}", "missing field `kind` at line 1 column 2", ""},
        {R"({"qso":)" + kQso + R"(,"kind":"put"})", "ok", ""},
        {R"({"kind":"restore","qso":)" + kQso + "}", "ok", ""},
        {R"({"kind":"put","kind":"put"})", "duplicate field `kind` at line 1 column 20", "missing field `qso`"},
        {R"({"kind":"put","qso":)" + kQso + R"(,"qso":1})", "duplicate field `qso` at line 1 column 114",
         "invalid type: integer `1`, expected struct Qso"},
        {R"({"qso":)" + kQso + R"(,"qso":1})", "duplicate field `qso` at line 1 column 101", "missing field `kind`"},
        {R"({"kind":"put","qso":)" + kQso + R"(,"x":1})",
         "unknown field `x`, expected `kind` or `qso` at line 1 column 112", ""},
        {R"({"x":1})", "unknown field `x`, expected `kind` or `qso` at line 1 column 4", ""},
        {R"({"kind":"Put","qso":)" + kQso + "}",
         "unknown variant `Put`, expected one of `put`, `delete`, `restore`, `purge`, `confirm` at line 1 column 13",
         ""},
        {R"({"kind":{"restore":null},"qso":)" + kQso + "}", "ok", ""},
        {R"({"kind":{"restore":{}},"qso":)" + kQso + "}", "invalid type: map, expected unit at line 1 column 19", "ok"},
        {R"({"kind":{"restore":null,"put":null},"qso":)" + kQso + "}", "expected value at line 1 column 23",
         "invalid value: map, expected map with a single key"},
        {R"({"kind":3,"qso":[]})", "invalid type: integer `3`, expected variant identifier at line 1 column 9", "ok"},
        {R"(["delete",null])", "ok", ""},
        {R"(["delete"])", "invalid length 1, expected adjacently tagged enum Change at line 1 column 10", ""},
        {R"(["delete",null,1])", "trailing characters at line 1 column 16",
         "invalid length 3, expected 2 elements in sequence"},
        {"[3,[]]", "invalid type: integer `3`, expected variant identifier at line 1 column 2", "ok"},
        {"[]", "invalid length 0, expected adjacently tagged enum Change at line 1 column 2", ""},
        {"null", "invalid type: null, expected adjacently tagged enum Change at line 1 column 4",
         "invalid type: unit value, expected adjacently tagged enum Change"},
        {R"({"qso":{"channel":"x","fields":{},"y":1},"kind":"confirm"})",
         "unknown field `y`, expected one of `channel`, `fields`, `replaces`, `matched` at line 1 column 58", ""},
        {R"(["confirm",["x",{},[],null,5]])", "trailing characters at line 1 column 28",
         "invalid length 5, expected 4 elements in sequence"},
        {R"({"kind":"purge","qso":[]})", "ok", ""},
    };
    // The lambdas drop the result, since this table is only about acceptance and messages; the
    // values read are compared in the round-trip test.
    check_both(
        cases, [](std::string_view t) { json::from_text<Change>(t); },
        [](const json::Value& v) { json::from_buffered<Change>(v); });
}

// In the second text `qso` comes before `kind` and is held back. Holding it as an ordinary parsed
// value would silently keep the last `band`, so the repeated key has to be noticed while the text
// is being read. Positions are cut off because the two orders need not report the same one.
TEST(ChangeJson, HeldContentStillRefusesRepeatedKeysInText) {
    for (const std::string text :
         {R"({"kind":"put","qso":{"band":"E","band":"F"}})", R"({"qso":{"band":"E","band":"F"},"kind":"put"})"})
        EXPECT_EQ(without_position(error_of([&] { json::from_text<Change>(text); })), "duplicate field `band`") << text;
}

TEST(ChangeJson, EveryKindRoundTrips) {
    // The members are given by position, in the same order as the compact writer puts them out.
    // The missing previous hash is written as null, not left out, as the purge text expected below
    // shows.
    ErasedEvent erased{
        std::string(64, 'a'), testing::id_of(1), testing::id_of(2), 7, testing::id_of(3), std::nullopt, {"p1"},
        ErasedKind::confirm};
    // One change of each of the five kinds. The order matters further down, where changes[3] is
    // taken to be the purge.
    const std::vector<Change> changes{put_change(testing::valid_qso()), delete_change(),
                                      restore_change(testing::valid_qso()), purge_change({erased}),
                                      confirm_change(Confirmation{"card_rcvd", {{"QSL_RCVD", "Y"}}, {}, "m"})};
    // Each change is read back from compact text, from bytes, from a value and from canonical
    // text, so a member lost by any one writer or reader shows up as an inequality. compact_size
    // has to agree with the bytes really written.
    for (const Change& c : changes) {
        std::string compact;
        json::write_compact(compact, c);
        EXPECT_EQ(json::from_text<Change>(compact), c) << compact;
        EXPECT_EQ(json::from_bytes<Change>(as_bytes(compact)), c);
        EXPECT_EQ(json::from_buffered<Change>(json::to_value(c)), c);
        EXPECT_EQ(json::from_text<Change>(json::to_canonical(c)), c);
        EXPECT_EQ(json::compact_size(c, 1 << 20), compact.size());
    }
    std::string del;
    json::write_compact(del, delete_change());
    // The reader accepts "qso":null for a delete, but the writer leaves the member out.
    EXPECT_EQ(del, R"({"kind":"delete"})");
    std::string purge;
    json::write_compact(purge, changes[3]);
    EXPECT_EQ(
        purge,
        R"({"kind":"purge","qso":[{"digest":")" + std::string(64, 'a') +
            R"(","event_id":"00000000-0000-0000-0000-000000000001","device_id":"00000000-0000-0000-0000-000000000002",)"
            R"("sequence":7,"entity_id":"00000000-0000-0000-0000-000000000003","previous_event_hash":null,)"
            R"("parents":["p1"],"kind":"confirm"}]})");
}

// Elements of a purge list are stricter than views: unknown members are refused, and `purge` is
// not among the kinds an erased event can have.
TEST(ErasedEventJson, PurgeListElements) {
    // Left open after 178 characters, so that each row can add its own ending. Adding
    // ,"parents":[]} makes 14 more, which gives column 192 for the missing `kind`.
    const std::string base = R"({"digest":"d","event_id":")" + kViewId + R"(","device_id":")" + kViewId +
                             R"(","sequence":1,"entity_id":")" + kViewId + R"(")";
    // The same first five members in array form. An object may leave out `previous_event_hash`,
    // but an array has only positions: without a null there, the empty parents list lands in the
    // hash's place and is refused as a sequence.
    const std::string ids = R"("d",")" + kViewId + R"(",")" + kViewId + R"(",1,")" + kViewId + R"(")";
    const std::vector<std::pair<std::string, std::string>> cases{
        {base + R"(,"parents":[],"kind":"put"})", "ok"},
        {base + R"(,"previous_event_hash":null,"previous_event_hash":null,"parents":[],"kind":"put"})",
         "duplicate field `previous_event_hash` at line 1 column 227"},
        {base + R"(,"parents":[],"kind":"purge"})",
         "unknown variant `purge`, expected one of `put`, `delete`, `restore`, `confirm` at line 1 column 206"},
        {base + R"(,"parents":[],"kind":0})", "expected value at line 1 column 200"},
        {base + R"(,"parents":[]})", "missing field `kind` at line 1 column 192"},
        {base + R"(,"parents":[],"kind":"put","timestamp":"x"})",
         "unknown field `timestamp`, expected one of `digest`, `event_id`, `device_id`, `sequence`, `entity_id`, "
         "`previous_event_hash`, `parents`, `kind` at line 1 column 216"},
        {"[" + ids + R"(,[],"put"])", "invalid type: sequence, expected a string at line 1 column 124"},
        {"[" + ids + R"(,null,[],"put"])", "ok"},
    };
    for (const auto& [element, expected] : cases) {
        // positions are those of the element alone; the list wrapper is read on its own
        EXPECT_EQ(error_of([&] { json::from_text<ErasedEvent>(element); }), expected) << element;
        // Inside the list the element starts 23 characters later, so column 192 would become 215.
        // Only the messages are compared, which shows that the list passes on the element's own
        // error unchanged.
        EXPECT_EQ(
            without_position(error_of([&] { json::from_text<Change>(R"({"kind":"purge","qso":[)" + element + "]}"); })),
            without_position(expected));
    }
    // A kind may also be given as a map with a single key and a null value, just like the kind of
    // a Change.
    const ErasedEvent e = json::from_text<ErasedEvent>(base + R"(,"parents":[],"kind":{"delete":null}})");
    EXPECT_EQ(e.kind, ErasedKind::delete_);
    // Canonical form sorts the keys, so `device_id` comes before `digest`; the 13 characters are
    // the opening brace, the quoted key and the colon. Compact form keeps the member order instead
    // and ends with `kind`.
    EXPECT_EQ(json::to_canonical(e).substr(0, 13), R"({"device_id":)");
    EXPECT_TRUE(json::to_compact(e).ends_with(R"("previous_event_hash":null,"parents":[],"kind":"delete"})"));
}

// The two optional members treat null differently: `matched` takes it as absent, while `replaces`
// must be a list or be left out. In array form the first two elements are required and the last
// two may be missing, so ["c",{}] reads and ["c"] does not.
TEST(ConfirmationJson, FormsAndOmissions) {
    const std::vector<ErrorCase> cases{
        {R"({"channel":"lotw_rcvd","fields":{}})", "ok", ""},
        {R"({"fields":{}})", "missing field `channel` at line 1 column 13", ""},
        {R"({"channel":"c","fields":{},"matched":null})", "ok", ""},
        {R"({"channel":"c","fields":{},"replaces":null})",
         "invalid type: null, expected a sequence at line 1 column 42",
         "invalid type: unit value, expected a sequence"},
        {R"({"channel":"c","fields":{},"x":[1]})",
         "unknown field `x`, expected one of `channel`, `fields`, `replaces`, `matched` at line 1 column 30", ""},
        {R"(["c"])", "invalid length 1, expected struct Confirmation with 4 elements at line 1 column 5", ""},
        {R"(["c",{}])", "ok", ""},
        {R"(["c",{},["a"],"m",1])", "trailing characters at line 1 column 19",
         "invalid length 5, expected 4 elements in sequence"},
        {R"({"channel":"c","fields":{"A":1}})", "invalid type: integer `1`, expected a string at line 1 column 30", ""},
    };
    check_both(
        cases, [](std::string_view t) { json::from_text<Confirmation>(t); },
        [](const json::Value& v) { json::from_buffered<Confirmation>(v); });

    // A repeated key inside `fields` is data, not a repeated member, so it is no error: the later
    // "3" replaces "1". The fields come out sorted by key, and the null `matched` and the missing
    // `replaces` are both left out when written.
    const Confirmation twice =
        json::from_text<Confirmation>(R"({"matched":null,"fields":{"B":"2","A":"1","A":"3"},"channel":"c"})");
    std::string out;
    json::write_compact(out, twice);
    EXPECT_EQ(out, R"({"channel":"c","fields":{"A":"3","B":"2"}})");
    Confirmation full = twice;
    full.replaces = {std::string(64, 'f')};
    full.matched = "rec";
    // Sorted keys put `matched` before `replaces`, the reverse of the order in which the array
    // form takes them.
    EXPECT_EQ(json::to_canonical(full), R"({"channel":"c","fields":{"A":"3","B":"2"},"matched":"rec","replaces":[")" +
                                            std::string(64, 'f') + R"("]})");
    out.clear();
    json::write_compact(out, full);
    EXPECT_EQ(json::from_text<Confirmation>(out), full);
    EXPECT_EQ(json::from_buffered<Confirmation>(json::to_value(full)), full);
    // The byte 0xC3 opens a two-byte UTF-8 sequence, but a quote follows it, so the input is not
    // valid UTF-8 and from_bytes has to throw. The byte sits in an ordinary literal because a raw
    // string would keep the escape as four characters.
    EXPECT_THROW(json::from_bytes<Confirmation>(as_bytes(std::string(R"({"channel":")"
                                                                     "\xc3"
                                                                     R"(","fields":{}})"))),
                 Error);
}

// Views and variants skip members they do not know, unlike a Change, a Confirmation or an
// ErasedEvent. `stale` may be left out, in the array form too, but null is refused. An id in
// braces is accepted.
TEST(QsoViewJson, ReadingRules) {
    // 90 characters, ending inside the open variants list. A row that adds ],"stale":null}
    // therefore has its null end at column 104.
    const std::string head = R"({"id":")" + kViewId + R"(","deleted":false,"conflict":false,"variants":[)";
    const std::vector<ErrorCase> cases{
        {head + R"(],"extra":{"a":[1,{"b":null}]}})", "ok", ""},
        {R"({"id":")" + kViewId + R"(","deleted":0,"conflict":false,"variants":[]})",
         "invalid type: integer `0`, expected a boolean at line 1 column 56", ""},
        {R"({"id":")" + kViewId + R"(","deleted":"false","conflict":false,"variants":[]})",
         "invalid type: string \"false\", expected a boolean at line 1 column 62", ""},
        {R"({"id":1,"deleted":false,"conflict":false,"variants":[]})",
         "invalid type: integer `1`, expected a formatted UUID string at line 1 column 7", ""},
        {R"(["{)" + kViewId + R"(}",false,true,[]])", "ok", ""},
        {R"([")" + kViewId + R"(",false,true])",
         "invalid length 3, expected struct QsoView with 5 elements at line 1 column 51", ""},
        {head + R"(],"stale":null})", "invalid type: null, expected a sequence at line 1 column 104",
         "invalid type: unit value, expected a sequence"},
        {head + R"({"head":"h","change":{"kind":"delete"}}]})", "missing field `author` at line 1 column 129", ""},
        {head + R"({"change":{"kind":"delete"}}]})", "missing field `head` at line 1 column 118", ""},
        {head + R"(["h",")" + kViewId + R"("]]})",
         "invalid length 2, expected struct Variant with 3 elements at line 1 column 134", ""},
        {head + R"({"head":"h","author":")" + kViewId + R"(","change":{"kind":"put"},"x":[]}]})",
         "missing field `qso` at line 1 column 173", ""},
        {R"({"id":")" + kViewId + R"(","deleted":false,"deleted":false,"conflict":false,"variants":[]})",
         "duplicate field `deleted` at line 1 column 70", "ok"},
    };
    check_both(
        cases, [](std::string_view t) { json::from_text<QsoView>(t); },
        [](const json::Value& v) { json::from_buffered<QsoView>(v); });
    // A skipped member must still be well-formed JSON: the value missing after "a": is reported at
    // column 106, where the closing brace stands.
    EXPECT_EQ(error_of([&] { json::from_text<QsoView>(head + R"(],"extra":{"a":}})"); }),
              "expected value at line 1 column 106");
    // Only the fixed 21-character start is compared, so the detail the UUID parser adds after it
    // may change freely.
    EXPECT_EQ(error_of([&] {
                  json::from_text<QsoView>(R"({"id":"x","deleted":false,"conflict":false,"variants":[]})");
              }).substr(0, 21),
              "UUID parsing failed: ");
}

// Has two variants and a non-empty `stale`, so the writers have to put out every member. The tests
// below rely on the delete being variants[1], with the author and head given here.
QsoView sample_view() {
    QsoView v = testing::view_with(1, put_change(testing::valid_qso()));
    v.variants.push_back(Variant{"h2", testing::id_of(9), delete_change()});
    v.stale = {"lotw_rcvd"};
    return v;
}

TEST(QsoViewJson, WritersRoundTripAndCanonicalOrder) {
    const QsoView v = sample_view();
    const std::string canonical = json::to_canonical(v);
    EXPECT_TRUE(canonical.starts_with(
        R"({"conflict":false,"deleted":false,"id":"00000000-0000-0000-0000-000000000001","stale":["lotw_rcvd"],"variants":[{"author":)"))
        << canonical;
    // Holds only while no value in the sample contains a space, since the search does not tell
    // values from layout.
    EXPECT_EQ(canonical.find(' '), std::string::npos);
    EXPECT_EQ(json::from_text<QsoView>(canonical), v);
    EXPECT_EQ(json::from_buffered<QsoView>(json::to_value(v)), v);
    EXPECT_EQ(json::from_text<Variant>(json::to_canonical(v.variants[1])), v.variants[1]);
    // Going through a value gives sorted keys as well: author, change, head.
    EXPECT_EQ(json::write_compact(json::to_value(v.variants[1])),
              R"({"author":"00000000-0000-0000-0000-000000000009","change":{"kind":"delete"},"head":"h2"})");
}

// The two texts differ in member order, in the braces round the id, in an unknown member and in
// whether an empty `stale` is written. All of that must vanish from the row, because the digest is
// the SHA-256 of the row's JSON and any leftover difference would make equal views look changed.
TEST(ViewRow, StableAcrossInputFormsAndStates) {
    const std::string a = R"({"id":")" + kViewId + R"(","deleted":false,"conflict":false,"variants":[],"stale":[]})";
    const std::string b =
        R"({"variants":[],"conflict":false,"ignored":{"x":1},"deleted":false,"id":"{00000000-0000-4000-8000-000000000001}"})";
    const ViewRow ra = view_row(json::from_text<QsoView>(a));
    const ViewRow rb = view_row(json::from_text<QsoView>(b));
    EXPECT_EQ(ra.json, R"({"conflict":false,"deleted":false,"id":")" + kViewId + R"(","variants":[]})");
    EXPECT_EQ(ra.json, rb.json);
    EXPECT_EQ(ra.digest, sha256_hex(ra.json));
    EXPECT_EQ(ra.digest, rb.digest);
    EXPECT_EQ(ra.id, kViewId);

    QsoView v = sample_view();
    // Conflict outranks deletion: a view that is both gets state 2, not 1. The two variants stay
    // the same throughout, so the state follows the flags and not the number of variants.
    const std::vector<std::tuple<bool, bool, int>> states{
        {false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 2}};
    for (const auto& [deleted, conflict, state] : states) {
        v.deleted = deleted;
        v.conflict = conflict;
        EXPECT_EQ(view_row(v).state, state);
    }
}

// A head reads back as the very text it was given, whether it is kept as
// digest bytes (64 lower-case hex digits) or as the text itself.
TEST(HeadDigest, KeepsEveryTextAsGiven) {
    const std::string digest = sha256_hex("head");
    std::string upper = digest;
    // Only the letters a to f change, for example 'c' to 'C'. The digest must contain at least one
    // such letter, or `upper` would equal it and the holds_digest check below would fail.
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
    // Near misses of a digest: wrong case, one digit short, one too many, and 64 characters that
    // are not hex. Each must be kept as text, because packing it into digest bytes would lose the
    // difference.
    const std::vector<std::string> texts{
        digest, upper, digest.substr(0, 63), digest + "0", "", std::string(64, 'z'), "h1", std::string(64, '0')};
    for (const std::string& text : texts) {
        const HeadDigest head(text);
        EXPECT_EQ(head.text(), text);
        EXPECT_EQ(std::string(head), text);
        EXPECT_TRUE(head == text) << text;
        EXPECT_TRUE(head == std::string_view(text)) << text;
        EXPECT_EQ(head.empty(), text.empty());
        EXPECT_EQ(head, HeadDigest(text));
        // The text goes into the JSON unescaped, which works because none of these texts holds a
        // quote, a backslash or a control character. Such a text is tried separately below.
        const std::string wire =
            R"({"head":")" + text + R"(","author":")" + kViewId + R"(","change":{"kind":"delete"}})";
        const Variant v = json::from_text<Variant>(wire);
        EXPECT_EQ(v.head, text);
        EXPECT_NE(json::write_compact(json::to_value(v)).find(R"("head":")" + text + '"'), std::string::npos) << text;
        // Every pair of different texts is compared, in both directions, so two forms that fall
        // together when stored would be caught here.
        for (const std::string& other : texts)
            if (other != text) {
                EXPECT_FALSE(head == other) << text << " " << other;
                EXPECT_NE(head, HeadDigest(other)) << text << " " << other;
            }
    }
    EXPECT_TRUE(HeadDigest(digest) == digest.c_str());
    // A digest's digits are copied as they stand, a text held as given is
    // escaped as any other.
    EXPECT_TRUE(HeadDigest(digest).holds_digest());
    EXPECT_FALSE(HeadDigest(upper).holds_digest());
    for (const std::string& text : {digest, std::string("a\"b\\c\n")}) {
        // The head is assigned after reading, so the raw quote, backslash and newline do not have
        // to pass through hand-written JSON first.
        Variant v = json::from_text<Variant>(R"({"head":"","author":")" + kViewId + R"(","change":{"kind":"delete"}})");
        v.head = HeadDigest(text);
        // The expected form comes from writing the same text as a plain string, so a head must be
        // escaped exactly as any other string is.
        const std::string written = R"("head":)" + json::to_compact(text);
        EXPECT_NE(json::to_compact(v).find(written), std::string::npos) << text;
        EXPECT_NE(json::to_canonical(v).find(written), std::string::npos) << text;
        EXPECT_EQ(json::from_text<Variant>(json::to_canonical(v)), v);
    }
    EXPECT_EQ(error_of([&] {
                  json::from_text<Variant>(R"({"head":1,"author":")" + kViewId + R"(","change":{"kind":"delete"}})");
              }),
              "invalid type: integer `1`, expected a string at line 1 column 9");
}

TEST(BandJson, VocabularyRows) {
    const json::Value bands = bands_to_value();
    // Stops the test on a wrong count, since front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(bands.size(), 33u);
    EXPECT_EQ(json::write_compact(bands.items().front()), R"({"high_hz":137800,"low_hz":135700,"name":"2190m"})");
    // The upper edge, 7,500,000,000,000 Hz, does not fit in 32 bits, so this row also shows that
    // the frequencies stay exact at 64-bit size.
    EXPECT_EQ(json::write_compact(bands.items().back()),
              R"({"high_hz":7500000000000,"low_hz":300000000000,"name":"submm"})");
}

}  // namespace
}  // namespace korvale::model
