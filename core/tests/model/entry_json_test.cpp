/*
 * Pins the JSON form of a log entry: which input is accepted, the exact error texts, the order in
 * which members are written and the digest built from them. Text can be read directly with
 * from_text, or parsed into a value first and read with from_buffered; the two differ on repeated
 * keys and on the message for an array that is too long. Writing follows the declared order or, in
 * canonical form, the sorted order, and the digest uses the canonical one so that member order in
 * the input has no effect.
 */
#include "model/entry_json.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "fixtures.hpp"

namespace korvale::model {
namespace {

// Gives the reader's error message, or "ok" when the text is accepted.
std::string text_error(const std::string& text) {
    return testing::error_of([&] { json::from_text<Entry>(text); });
}

// The order matters: it is the order of the message and also that of the elements when an entry is
// given as an array.
const char* const kEntryKeys =
    "`call`, `rst_sent`, `rst_rcvd`, `their_reference`, `remote_references`, `exchange_received`, `mode`, "
    "`start_utc`, `comment`, `gridsquare`, `name`, `qth`, `fields`";

TEST(EntryJson, ReadingRules) {
    // Missing members take their defaults, in an object or a short array, but null is accepted
    // only for mode and start_utc. The column is that of the last byte of the offending token: in
    // {"call":null} the word null fills columns 9 to 12. The long array fails at column 45, where
    // its fourteenth element stands.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"{}", "ok"},
        {"[]", "ok"},
        {R"({"mode":null,"start_utc":null})", "ok"},
        {R"({"call":null})", "invalid type: null, expected a string at line 1 column 12"},
        {R"({"rst_sent":5})", "invalid type: integer `5`, expected a string at line 1 column 13"},
        {R"({"remote_references":null})", "invalid type: null, expected a sequence at line 1 column 25"},
        {R"({"fields":null})", "invalid type: null, expected a map at line 1 column 14"},
        {R"({"band":"20m"})",
         std::string("unknown field `band`, expected one of ") + kEntryKeys + " at line 1 column 7"},
        {R"({"Call":"x"})", std::string("unknown field `Call`, expected one of ") + kEntryKeys + " at line 1 column 7"},
        {R"({"call":"a","call":"b"})", "duplicate field `call` at line 1 column 18"},
        {R"(["","","","",[],"",null,null,"","","","",{},1])", "trailing characters at line 1 column 45"},
        {R"({"remote_references":[{"program":"P","code":"C","side":"local"}]})", "ok"},
        {"null", "invalid type: null, expected struct Entry at line 1 column 4"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(text_error(input), expected) << input;

    // a parsed request keeps the last of a repeated key
    EXPECT_EQ(json::from_buffered<Entry>(json::parse_value(R"({"call":"a","call":"b"})")).call, "b");
    // With the array already parsed its length is known, so the message gives the count and no
    // position.
    EXPECT_EQ(testing::error_of([] {
                  json::from_buffered<Entry>(json::parse_value(R"(["","","","",[],"",null,null,"","","","",{},1])"));
              }),
              "invalid length 14, expected 13 elements in sequence");
    EXPECT_EQ(json::from_text<Entry>(R"(["SP5ABC"])").call, "SP5ABC");
}

TEST(EntryJson, EmptyEntryWritesAllMembers) {
    const Entry empty = json::from_text<Entry>("{}");
    EXPECT_EQ(empty, Entry{});
    std::string out;
    json::write_compact(out, empty);
    // Nothing is left out when empty, and an absent mode is written as null.
    EXPECT_EQ(
        out,
        R"({"call":"","rst_sent":"","rst_rcvd":"","their_reference":"","remote_references":[],)"
        R"("exchange_received":"","mode":null,"start_utc":null,"comment":"","gridsquare":"","name":"","qth":"","fields":{}})");
    EXPECT_EQ(
        json::to_canonical(empty),
        R"({"call":"","comment":"","exchange_received":"","fields":{},"gridsquare":"","mode":null,"name":"","qth":"",)"
        R"("remote_references":[],"rst_rcvd":"","rst_sent":"","start_utc":null,"their_reference":""})");
    // Going through a value sorts the members, so its compact form equals the canonical one.
    EXPECT_EQ(json::write_compact(json::to_value(empty)), json::to_canonical(empty));
}

TEST(EntryJson, PresentEmptyDiffersFromNoneAndRoundTrips) {
    const Entry e =
        json::from_text<Entry>(R"({"mode":"","start_utc":"","call":" sp5abc ","fields":{"B":"1","A":"2","B":"3"},)"
                               R"("remote_references":[["POTA","SP-0001","local"]]})");
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(e.mode.has_value());
    EXPECT_EQ(*e.mode, "");
    EXPECT_EQ(e.call, " sp5abc ");
    // A key repeated inside fields keeps its last value, although the same text reader refuses a
    // repeated member of the entry itself.
    EXPECT_EQ(e.fields, (std::map<std::string, std::string>{{"A", "2"}, {"B", "3"}}));
    EXPECT_EQ(e.remote_references.at(0).side, Side::local);  // the conversion refuses it, not the reader
    std::string out;
    json::write_compact(out, e);
    EXPECT_NE(out.find(R"("mode":"","start_utc":"")"), std::string::npos);
    EXPECT_NE(out.find(R"("fields":{"A":"2","B":"3"})"), std::string::npos);
    // The entry must survive all three ways back: written text, buffered value and canonical text.
    EXPECT_EQ(json::from_text<Entry>(out), e);
    EXPECT_EQ(json::from_buffered<Entry>(json::to_value(e)), e);
    EXPECT_EQ(json::from_text<Entry>(json::to_canonical(e)), e);
}

TEST(LogEntryDigest, SameInputSameDigestWhateverTheMemberOrder) {
    const Entry a = json::from_text<Entry>(R"({"call":"SP5ABC","rst_sent":"59","fields":{"X":"1","Y":"2"}})");
    const Entry b = json::from_buffered<Entry>(
        json::parse_value(R"({"fields":{"Y":"2","X":"1"},"rst_sent":"59","call":"SP5ABC"})"));
    const Operating operating = json::from_text<Operating>(R"({"station_callsign":"SP5ABC","band":"20m"})");
    const Operating reordered =
        json::from_buffered<Operating>(json::parse_value(R"({"band":"20m","station_callsign":"SP5ABC"})"));
    EXPECT_EQ(log_entry_digest(a, operating), log_entry_digest(b, reordered));
    // The digest covers a two-element array of entry and operating data, with null standing in
    // when there is none.
    EXPECT_EQ(log_entry_digest(a, std::nullopt), sha256_hex("[" + json::to_canonical(a) + ",null]"));
    EXPECT_EQ(log_entry_digest(a, operating),
              sha256_hex("[" + json::to_canonical(a) + "," + json::to_canonical(operating) + "]"));
    // Absent operating data hashes as null and default data as an object, so the two must differ.
    EXPECT_NE(log_entry_digest(a, std::nullopt), log_entry_digest(a, Operating{}));
    Entry c = a;
    // An empty mode is not an absent one: it hashes as "" where the original has null.
    c.mode = "";
    EXPECT_NE(log_entry_digest(c, std::nullopt), log_entry_digest(a, std::nullopt));
}

}  // namespace
}  // namespace korvale::model
