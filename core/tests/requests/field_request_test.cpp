// The field-mode request: every field required, object and array forms, the
// texts of each refusal, and what the accepted requests read as.
#include <gtest/gtest.h>

#include <string>

#include "requests/field.hpp"

namespace korvale::requests::field {
namespace {

// A macro, not a constant, because the rows rely on adjacent string literals being joined: `)" ID
// R"(` closes one raw string, adds the id and opens the next.
#define ID "6f1c0a52-3c1b-4c9e-9a53-0d6cbd9e6a11"

// Wraps the text as the `request` member of invocation arguments and returns "ok" or the refusal
// without its common prefix. Parsing stands before the try, so a row that is not valid JSON ends
// the test instead of counting as a refusal.
std::string outcome(const char* request) {
    const json::Value args = json::parse_value(std::string(R"({"request":)") + request + "}");
    try {
        (void)field_request_from_invoke(&args);
        return "ok";
    } catch (const Error& e) {
        const std::string prefix = "invalid args `request` for command `field_request`: ";
        // The prefix is checked here for each refusal, which lets the table hold only the part
        // that differs.
        EXPECT_EQ(e.message().substr(0, prefix.size()), prefix);
        return e.message().substr(prefix.size());
    }
}

struct Row {
    // Only the value of `request`; outcome() adds the object around it.
    const char* request;
    const char* outcome;
};

// The rows also fix which fault is reported when there are several. A `log` request with revision
// -1 and a key `aaa` is refused for the key, so unknown keys are found before values are read. In
// the array form the length leaves out the kind name: `["log",id]` has length 1 where 2 are
// needed.
constexpr Row rows[] = {
    // kinds without fields ignore every member
    {R"({"command":"state","profile":5,"x":[null,null]})", "ok"},
    {R"({"command":"pause"})", "ok"},
    {R"(["pause"])", "ok"},
    {R"(["pause",1])", "invalid length 1, expected 0 elements in sequence"},
    // every field required, null refused
    {R"({"command":"start"})", "missing field `profile`"},
    {R"({"command":"start","profile":null})", "invalid type: null, expected a formatted UUID string"},
    {R"({"command":"start","profile":")" ID R"(","name":"x"})", "unknown field `name`, expected `profile`"},
    {R"({"command":"start","profile":"{)" ID R"(}"})", "ok"},
    {R"({"command":"contacts","profile":")" ID R"(","offset":0,"limit":10,"query":"","grid":""})",
     "missing field `squares`"},
    {R"({"command":"contacts","profile":")" ID R"(","offset":0,"limit":2.5,"query":"","grid":"","squares":false})",
     "invalid type: floating point `2.5`, expected usize"},
    {R"({"command":"contacts","profile":")" ID R"(","offset":0,"limit":10,"query":"","grid":"","squares":false})",
     "ok"},
    {R"({"command":"log","id":")" ID R"(","revision":-1})", "invalid value: integer `-1`, expected u64"},
    {R"({"command":"log","id":")" ID R"(","revision":"3"})", "invalid type: string \"3\", expected u64"},
    {R"({"command":"log","id":")" ID R"(","revision":-1,"aaa":1})", "unknown field `aaa`, expected `id` or `revision`"},
    {R"({"command":"trash","id":")" ID R"(","expected_heads":[]})", "ok"},
    {R"({"command":"trash","id":")" ID R"(","expected_heads":["h",1]})",
     "invalid type: integer `1`, expected a string"},
    {R"({"command":"save_draft","draft":null})", "invalid type: null, expected struct Draft"},
    {R"({"command":"correct","id":")" ID R"(","expected_heads":[],"correction":"x"})",
     "invalid type: string \"x\", expected struct Correction"},
    {R"({"command":"correct","id":")" ID
     R"(","expected_heads":[],"correction":{"call":"","rst_sent":"","rst_rcvd":"","gridsquare":"","name":"","qth":""}})",
     "missing field `comment`"},
    {R"({"command":"save_draft","draft":{"id":")" ID R"(","revision":0,"operating":{},"entry":{}}})",
     "missing field `activation_id`"},
    // the envelope
    {R"({"command":"Start"})",
     "unknown variant `Start`, expected one of `state`, `start`, `resume`, `pause`, `finish`, `save_draft`, `log`, `context`, `contacts`, `map`, `contact`, `trash`, `correct`"},
    {R"({"command":7})", "invalid type: integer `7`, expected variant identifier"},
    {R"({})", "missing field `command`"},
    {R"([])", "missing field `command`"},
    {R"("state")", "invalid type: string \"state\", expected internally tagged enum Request"},
    // the array form takes exactly as many elements as fields
    {R"(["log",")" ID R"(",3])", "ok"},
    {R"(["log",")" ID R"("])", "invalid length 1, expected struct variant Request::Log with 2 elements"},
    {R"(["log",")" ID R"(",3,4])", "invalid length 3, expected 2 elements in sequence"},
    {R"(["context","SP1ABC",1])", "invalid length 2, expected 1 element in sequence"},
    {R"(["correct",")" ID R"(",[]])", "invalid length 2, expected struct variant Request::Correct with 3 elements"},
};

TEST(FieldRequest, ReadsEveryKindByItsRules) {
    // EXPECT_EQ does not stop the loop, so one run shows every row that differs, each with its
    // request text.
    for (const Row& r : rows) EXPECT_EQ(outcome(r.request), r.outcome) << r.request;
}

TEST(FieldRequest, AcceptedRequestsHoldTheirValues) {
    // The same id is compared below with a urn:uuid: text and with 32 upper-case digits without
    // hyphens, so both spellings must give equal values.
    const Uuid id = *parse_uuid(ID);
    const auto read = [](const char* request) {
        const json::Value args = json::parse_value(std::string(R"({"request":)") + request + "}");
        return field_request_from_invoke(&args);
    };
    EXPECT_TRUE((read(R"(["log","urn:uuid:)" ID R"(",3])") == FieldRequest{Log{id, 3}}));
    EXPECT_TRUE((
        read(
            R"({"command":"contacts","profile":"6F1C0A523C1B4C9E9A530D6CBD9E6A11","offset":5,"limit":10,"query":"sp","grid":"JO","squares":true})") ==
        FieldRequest{Contacts{id, 5, 10, "sp", "JO", true}}));
    // A key repeated inside the request keeps its later value.
    const FieldRequest save = read(R"({"command":"save_draft","draft":{"id":")" ID R"(","activation_id":")" ID
                                   R"(","revision":3,"revision":4,"operating":{},"entry":{}}})");
    // The draft gives revision 3 and then 4. This differs from the stored sync preferences, where
    // a repeated key is refused.
    EXPECT_EQ(std::get<SaveDraft>(save).draft.revision, 4u);
    const FieldRequest correct = read(R"(["correct",")" ID R"(",["h"],["n0call","","","","","","",null]])");
    EXPECT_EQ(std::get<Correct>(correct).correction.call, "n0call");
    // The null in the last array position reads as no value, while null for a required member such
    // as `profile` is refused.
    EXPECT_EQ(std::get<Correct>(correct).correction.with, std::nullopt);
    // The index is the place in the variant, counted from 0 in the order that the unknown-variant
    // text lists: state, start, resume, pause, finish.
    EXPECT_EQ(read(R"(["finish"])").index(), 4u);
    const json::Value no_request = json::parse_value("{}");
    try {
        (void)field_request_from_invoke(&no_request);
        // Reached only when nothing was thrown; without it an accepted call would pass the test
        // unnoticed.
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(
            e.message(),
            "invalid args `request` for command `field_request`: command field_request missing required key request");
    }
}

}  // namespace
}  // namespace korvale::requests::field
