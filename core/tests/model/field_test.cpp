// The stored and sent records of field operation: what each reader accepts
// and refuses, with the kit's texts, and the member order of each writer.
#include <gtest/gtest.h>

#include <string>

#include "model/field.hpp"

namespace korvale::model {
namespace {

// A macro rather than a constant, so that the compiler joins it with the literals beside it. Its
// 36 characters count towards many of the columns expected below, so an id of another length would
// shift them.
#define ID "6f1c0a52-3c1b-4c9e-9a53-0d6cbd9e6a11"
// These members are 145 characters long, 146 with the opening brace. The phase is left out so that
// a row can add its own.
#define ACTIVATION_MEMBERS \
    R"("id":")" ID R"(","profile_id":")" ID R"(","name":"Hill","started_at":"2024-05-01T10:00:00Z")"
// 124 characters, 125 with the opening brace; the revision is left to the row.
#define DRAFT_MEMBERS R"("id":")" ID R"(","activation_id":")" ID R"(","operating":{},"entry":{})"

// Turns a read into a text: "ok" when it succeeds, the message with its line and column when it
// throws an Error. An exception of another type is not caught here and fails the test.
template <class T>
std::string outcome(const std::string& text) {
    try {
        (void)json::from_text<T>(text);
        return "ok";
    } catch (const Error& e) {
        return e.message();
    }
}

struct Row {
    const char* text;
    const char* outcome;
};

TEST(FieldRecords, ActivationReadsByItsRules) {
    // Unknown members are skipped, nested ones too. The column is that of the last character read:
    // for `Active` it is 146, plus 9 for the comma, key and colon, plus 8 for the quoted value,
    // which makes 163. A missing member is noticed at the closing brace, a repeated one at the end
    // of its second key.
    const Row rows[] = {
        {"{" ACTIVATION_MEMBERS R"(,"phase":"paused"})", "ok"},
        {"{" ACTIVATION_MEMBERS R"(,"phase":{"finished":null}})", "ok"},
        {"{" ACTIVATION_MEMBERS R"(,"phase":"paused","extra":[{"a":1}]})", "ok"},
        {"{" ACTIVATION_MEMBERS R"(,"phase":"Active"})",
         "unknown variant `Active`, expected one of `active`, `paused`, `finished` at line 1 column 163"},
        {R"({"id":")" ID R"(","profile_id":")" ID R"(","started_at":""})", "missing field `name` at line 1 column 113"},
        {"{" ACTIVATION_MEMBERS R"(,"phase":"active","name":"x"})", "duplicate field `name` at line 1 column 170"},
        {"{" ACTIVATION_MEMBERS R"(,"phase":"active"} x)", "trailing characters at line 1 column 166"},
        {R"("active")", "invalid type: string \"active\", expected struct Activation at line 1 column 8"},
        {R"([")" ID R"(",")" ID R"(","Hill","2024"])",
         "invalid length 4, expected struct Activation with 5 elements at line 1 column 93"},
    };
    for (const Row& r : rows) EXPECT_EQ(outcome<Activation>(r.text), r.outcome) << r.text;
}

TEST(FieldRecords, DraftReadsByItsRules) {
    // 18446744073709551615 is 2^64 - 1, the largest revision that fits. One more is read as a
    // floating point number, which is why the message names that type, and even 1.0 is refused.
    // The column for -1 is 125 + 12 + 2 = 139.
    const Row rows[] = {
        {"{" DRAFT_MEMBERS R"(,"revision":18446744073709551615})", "ok"},
        {"{" DRAFT_MEMBERS R"(,"revision":3,"more":[{"x":[1]}]})", "ok"},
        {"{" DRAFT_MEMBERS R"(,"revision":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 139"},
        {"{" DRAFT_MEMBERS R"(,"revision":1.0})",
         "invalid type: floating point `1.0`, expected u64 at line 1 column 140"},
        {"{" DRAFT_MEMBERS R"(,"revision":18446744073709551616})",
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 157"},
        {"{" DRAFT_MEMBERS R"(,"revision":1,"revision":1})", "duplicate field `revision` at line 1 column 149"},
        {R"({"id":")" ID R"(","activation_id":")" ID R"(","revision":0,"operating":{}})",
         "missing field `entry` at line 1 column 128"},
        {R"({"id":"6f1c0a52","activation_id":")" ID R"(","revision":0,"operating":{},"entry":{}})",
         "UUID parsing failed: invalid length: expected length 32 for simple format, found 8 at line 1 column 16"},
    };
    for (const Row& r : rows) EXPECT_EQ(outcome<Draft>(r.text), r.outcome) << r.text;
}

TEST(FieldRecords, CorrectionRefusesWhatItDoesNotKnow) {
    // Unlike the two records above, this one refuses an unknown member, and does so at its key,
    // before the value. The last member, `with`, may be null or absent; in the array form seven
    // elements therefore pass and six do not, though the message counts eight.
    const Row rows[] = {
        {R"({"call":"a","rst_sent":"","rst_rcvd":"","gridsquare":"","name":"","qth":"","comment":""})", "ok"},
        {R"({"call":"a","rst_sent":"","rst_rcvd":"","gridsquare":"","name":"","qth":"","comment":"","with":null})",
         "ok"},
        {R"(["a","","","","","",""])", "ok"},
        {R"(["a","","","","",""])", "invalid length 6, expected struct Correction with 8 elements at line 1 column 20"},
        {R"({"call":"a","rst_sent":"","rst_rcvd":"","gridsquare":"","name":null,"qth":"","comment":""})",
         "invalid type: null, expected a string at line 1 column 67"},
        {R"({"call":"a","rst_sent":"","rst_rcvd":"","gridsquare":"","name":"","qth":"","comment":"","x":1})",
         "unknown field `x`, expected one of `call`, `rst_sent`, `rst_rcvd`, `gridsquare`, `name`, `qth`, `comment`, "
         "`with` at line 1 column 91"},
    };
    for (const Row& r : rows) EXPECT_EQ(outcome<Correction>(r.text), r.outcome) << r.text;
}

TEST(FieldRecords, WritersKeepTheirMemberOrder) {
    const Activation a = json::from_text<Activation>("{" ACTIVATION_MEMBERS R"(,"phase":"finished"})");
    EXPECT_EQ(json::to_compact(a), "{" ACTIVATION_MEMBERS R"(,"phase":"finished"})");
    // The id comes in with braces and must go out without them.
    const Draft d = json::from_text<Draft>(R"({"id":"{)" ID R"(}","activation_id":")" ID
                                           R"(","revision":7,"operating":{},"entry":{}})");
    const std::string compact = json::to_compact(d);
    // Here revision stands before operating, while the rows above read it after entry: members are
    // read in any order but written in a fixed one.
    const std::string head = R"({"id":")" ID R"(","activation_id":")" ID R"(","revision":7,"operating":{)";
    EXPECT_EQ(compact.substr(0, head.size()), head);
    // An unset mode is written as null, not left out.
    EXPECT_NE(compact.find(R"("mode":null)"), std::string::npos);
    // The value writer lists members by key.
    EXPECT_EQ(json::write_compact(json::to_value(a)),
              R"({"id":")" ID R"(","name":"Hill","phase":"finished","profile_id":")" ID
              R"(","started_at":"2024-05-01T10:00:00Z"})");
    // Reading back what was written gives an equal record, including the members that the empty
    // objects left at their defaults.
    EXPECT_EQ(json::from_text<Draft>(compact), d);
}

#undef DRAFT_MEMBERS
#undef ACTIVATION_MEMBERS
#undef ID

}  // namespace
}  // namespace korvale::model
