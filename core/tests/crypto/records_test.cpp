/*
 * Fixes how envelopes, devices, grants, revocations, routes and public identities are read from
 * and written to JSON. Tables of inputs go through both the text and the byte reader and compare
 * whole messages with their positions, so a change in the order of checks shows up here. Buffered
 * values take a separate path whose messages carry no position. Output is compared in compact
 * form, which follows the declared order of fields, and in canonical form, which sorts the keys.
 */
#include "crypto/records.hpp"

#include <gtest/gtest.h>

#include "crypto/envelope.hpp"
#include "support/error_of.hpp"

namespace korvale::crypto {
namespace {

using testing_support::error_of;

const std::string kCollection = "6f1c2a9e-0b7d-4c1e-9a3f-2d5e8b7c4a10";
const std::string kDevice = "0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60";
// 100 characters long, which makes kGrantText 163. The expected columns include these lengths, so
// an edit here shifts them. For an envelope without a signature, 8 characters before the grant,
// 163 for it and 14 after it give column 185.
const std::string kDeviceText = R"({"id":")" + kDevice + R"(","name":"Shack","signing_key":"aa","transport_key":"bb"})";
// The fields of both records are declared in sorted order, so this text is the compact and the
// canonical form at once.
const std::string kGrantText = R"({"collection":")" + kCollection + R"(","device":)" + kDeviceText + "}";

struct Case {
    std::string input;
    std::string error;  // "no error" when the input reads
};

// N is deduced from the array, so a table needs no separate count. Both readers must give the same
// message for the same input.
template <class T, std::size_t N>
void check_table(const Case (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(error_of([&] { json::from_text<T>(c.input); }), c.error);
        EXPECT_EQ(error_of([&] { json::from_bytes<T>(c.input); }), c.error);
    }
}

TEST(SignedEncoding, ReadsTheObjectAndArrayForms) {
    const std::string body = kGrantText;
    // Reading runs from left to right and stops at the first fault. The second signer is refused
    // at column 22, where its name ends, before its value 5 could count as a wrong type, and the
    // null device is reported before the unknown member after it. When several members are
    // missing, the first in declared order is named. A name written with an escape equals the
    // plain one. With four array elements reading ends after the third, so the message speaks of
    // trailing characters and not of a length.
    const Case cases[] = {
        {R"({"signature":"b","body":)" + body + R"(,"signer":"a"})", "no error"},
        {R"({"b\u006fdy":)" + body + R"(,"signer":"a","signature":"b"})", "no error"},
        {R"({"body":)" + body +
             R"(,"signer":"","signature":""} )"
             "\n\t",
         "no error"},
        {"[" + body + R"(,"a","b"])", "no error"},
        {"{}", "missing field `body` at line 1 column 2"},
        {R"({"signer":"a"})", "missing field `body` at line 1 column 14"},
        {R"({"body":)" + body + R"(,"signer":"a"})", "missing field `signature` at line 1 column 185"},
        {R"({"body":)" + body + R"(,"signer":"a","signature":"b","format":1})",
         "unknown field `format`, expected one of `body`, `signer`, `signature` at line 1 column 209"},
        {R"({"Body":1})", "unknown field `Body`, expected one of `body`, `signer`, `signature` at line 1 column 7"},
        {R"({"signer":"a","signer":5})", "duplicate field `signer` at line 1 column 22"},
        {R"({"body":)" + body + R"(,"signer":null,"signature":"b"})",
         "invalid type: null, expected a string at line 1 column 185"},
        {R"({"body":)" + body + R"(,"signer":"a","signature":["b"]})",
         "invalid type: sequence, expected a string at line 1 column 197"},
        {"null", "invalid type: null, expected struct Signed at line 1 column 4"},
        {"[" + body + R"(,"a"])", "invalid length 2, expected struct Signed with 3 elements at line 1 column 169"},
        {"[" + body + R"(,"a","b","c"])", "trailing characters at line 1 column 174"},
        {R"({"body":)" + body + R"(,"signer":"a","signature":"b"} x)", "trailing characters at line 1 column 203"},
        {R"({"body":{"collection":")" + kCollection + R"(","device":null},"unknown":1})",
         "invalid type: null, expected struct Device at line 1 column 74"},
    };
    check_table<Signed<Grant>>(cases);
}

TEST(SignedEncoding, RefusesArraysOfOtherLengthsFromBufferedValues) {
    // For four elements only the presence of an error is fixed. For two, the message is that of
    // the text reader without the position.
    auto four = json::parse_buffered("[" + kGrantText + R"(,"a","b","c"])");
    auto two = json::parse_buffered("[" + kGrantText + R"(,"a"])");
    EXPECT_NE(error_of([&] { json::from_buffered<Signed<Grant>>(four); }), "no error");
    EXPECT_EQ(error_of([&] { json::from_buffered<Signed<Grant>>(two); }),
              "invalid length 2, expected struct Signed with 3 elements");
    auto three = json::parse_buffered("[" + kGrantText + R"(,"a","b"])");
    EXPECT_EQ(json::from_buffered<Signed<Grant>>(three),
              json::from_text<Signed<Grant>>("[" + kGrantText + R"(,"a","b"])"));
}

TEST(SignedEncoding, WritesCompactPrettyAndCanonicalLayouts) {
    // Neither k nor s is hex: reading and writing an envelope does not check its key or signature.
    Signed<Grant> envelope{json::from_text<Grant>(kGrantText), "k", "s"};
    const std::string compact = R"({"body":)" + kGrantText + R"(,"signer":"k","signature":"s"})";
    EXPECT_EQ(json::to_compact(envelope), compact);
    EXPECT_EQ(json::to_compact(json::from_text<Signed<Grant>>(compact)), compact);
    // signature sorts before signer because their fifth letters are a and e, the reverse of the
    // declared order.
    EXPECT_EQ(json::to_canonical(envelope), R"({"body":)" + kGrantText + R"(,"signature":"s","signer":"k"})");
    EXPECT_EQ(json::to_pretty(envelope),
              "{\n"
              "  \"body\": {\n"
              "    \"collection\": \"" +
                  kCollection +
                  "\",\n"
                  "    \"device\": {\n"
                  "      \"id\": \"" +
                  kDevice +
                  "\",\n"
                  "      \"name\": \"Shack\",\n"
                  "      \"signing_key\": \"aa\",\n"
                  "      \"transport_key\": \"bb\"\n"
                  "    }\n"
                  "  },\n"
                  "  \"signer\": \"k\",\n"
                  "  \"signature\": \"s\"\n"
                  "}");
}

TEST(DeviceAndGrant, ReadUuidFormsAndStrictFieldSets) {
    std::string upper_collection = kCollection;
    for (char& c : upper_collection) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string simple = kCollection;
    std::erase(simple, '-');
    // Capitals, braces, the urn prefix and missing hyphens are all read, and the four spellings
    // are written back as one lower-case form, so a signature does not depend on how the id was
    // spelt.
    for (const std::string& form : {upper_collection, "{" + kCollection + "}", "urn:uuid:" + kCollection, simple}) {
        auto grant = json::from_text<Grant>(R"({"collection":")" + form + R"(","device":)" + kDeviceText + "}");
        EXPECT_EQ(json::to_compact(grant), kGrantText) << form;
    }
    // A null device is a type error, not a missing member, and the array form must hold exactly
    // both fields.
    const Case grants[] = {
        {"{}", "missing field `collection` at line 1 column 2"},
        {R"([")" + kCollection + R"("])",
         "invalid length 1, expected struct Grant with 2 elements at line 1 column 40"},
        {R"([")" + kCollection + R"(",)" + kDeviceText + "]", "no error"},
        {R"([")" + kCollection + R"(",)" + kDeviceText + ",1]", "trailing characters at line 1 column 142"},
        {R"({"collection":")" + kCollection + R"(","device":null})",
         "invalid type: null, expected struct Device at line 1 column 66"},
        {R"({"collection":5,"device":)" + kDeviceText + "}",
         "invalid type: integer `5`, expected a formatted UUID string at line 1 column 15"},
    };
    check_table<Grant>(grants);
    // Names are compared with their letter case, so Name is unknown. The order of the members is
    // free.
    const Case devices[] = {
        {R"({"id":")" + kDevice + R"(","name":"","signing_key":"aa","transport_key":"bb","extra":1})",
         "unknown field `extra`, expected one of `id`, `name`, `signing_key`, `transport_key` at line 1 column 102"},
        {R"({"id":")" + kDevice + R"(","Name":""})",
         "unknown field `Name`, expected one of `id`, `name`, `signing_key`, `transport_key` at line 1 column 51"},
        {R"({"id":")" + kDevice + R"(","id":")" + kDevice + R"("})", "duplicate field `id` at line 1 column 49"},
        {R"({"transport_key":"bb","signing_key":"aa","name":"","id":")" + kDevice + R"("})", "no error"},
    };
    check_table<Device>(devices);
    // The byte 0xff cannot occur in UTF-8. The row is kept out of the tables because only the byte
    // reader is tried and its message is left open.
    const std::string not_utf8 =
        R"({"id":")" + kDevice + "\",\"name\":\"\xff\",\"signing_key\":\"\",\"transport_key\":\"\"}";
    EXPECT_NE(error_of([&] { json::from_bytes<Device>(as_bytes(not_utf8)); }), "no error");
}

// Buffered values keep repeated members, so the buffered readers refuse
// them the same way the text readers do.
TEST(DeviceAndGrant, BufferedReadersHoldTheSameFieldSets) {
    auto twice = json::parse_buffered(R"({"id":")" + kDevice + R"(","id":")" + kDevice + R"("})");
    EXPECT_EQ(error_of([&] { json::from_buffered<Device>(twice); }), "duplicate field `id`");
    auto grant = json::parse_buffered(kGrantText);
    EXPECT_EQ(json::from_buffered<Grant>(grant), json::from_text<Grant>(kGrantText));
    auto envelopes = json::parse_buffered(R"([{"body":)" + kGrantText + R"(,"signer":"a","signature":"b"}])");
    EXPECT_EQ(json::from_buffered<std::vector<Signed<Grant>>>(envelopes).size(), 1u);
    EXPECT_EQ(json::from_buffered<std::vector<Signed<Grant>>>(json::parse_buffered("[]")).size(), 0u);
    // null does not stand for an empty list: [] gives zero envelopes, null an error.
    EXPECT_NE(error_of([] { json::from_buffered<std::vector<Signed<Grant>>>(json::parse_buffered("null")); }),
              "no error");
    EXPECT_EQ(error_of([] { json::from_buffered<Signed<Grant>>(json::parse_buffered(R"({"signer":"a"})")); }),
              "missing field `body`");
}

TEST(Revocation, ThroughHashIsOptionalButAlwaysWritten) {
    // Ends in a comma, so each use below has to add at least one more member.
    const std::string head = R"({"collection":")" + kCollection + R"(","device":")" + kDevice + R"(",)";
    auto absent = json::from_text<Revocation>(head + R"("through_sequence":0})");
    auto null = json::from_text<Revocation>(head + R"("through_sequence":0,"through_hash":null})");
    EXPECT_EQ(absent, null);
    // The hash is written as null even when the input left it out, so both inputs give the same
    // canonical bytes and would be signed alike.
    EXPECT_EQ(json::to_compact(absent), head + R"("through_sequence":0,"through_hash":null})");
    EXPECT_EQ(json::to_canonical(absent), head + R"("through_hash":null,"through_sequence":0})");
    // 18446744073709551615 is 2^64 - 1, the largest value the unsigned 64-bit sequence can hold.
    auto full = json::from_text<Revocation>(head + R"("through_sequence":18446744073709551615,"through_hash":"ab"})");
    EXPECT_EQ(full.through_sequence, 18446744073709551615u);
    EXPECT_EQ(full.through_hash, "ab");

    // The array form needs its fourth element although an object may omit through_hash; null fills
    // the place. Negative and fractional sequences are refused, not wrapped or rounded.
    const Case cases[] = {
        {R"([")" + kCollection + R"(",")" + kDevice + R"(",0,null])", "no error"},
        {R"([")" + kCollection + R"(",")" + kDevice + R"(",0])",
         "invalid length 3, expected struct Revocation with 4 elements at line 1 column 81"},
        {head + R"("through_sequence":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 122"},
        {head + R"("through_sequence":2.5})", "invalid type: floating point `2.5`, expected u64 at line 1 column 123"},
        {R"({"collection":")" + kCollection + R"("})", "missing field `device` at line 1 column 53"},
    };
    check_table<Revocation>(cases);
}

TEST(RouteRecord, KeepsTextsUncheckedAndRefusesOtherMembers) {
    // yesterday is no timestamp: updated_at is kept as plain text and written back as it came.
    const std::string text = R"({"collection":")" + kCollection + R"(","device":")" + kDevice +
                             R"(","updated_at":"yesterday","address":"relay"})";
    auto route = json::from_text<RouteRecord>(text);
    EXPECT_EQ(route.updated_at, "yesterday");
    EXPECT_EQ(json::to_compact(route), text);
    EXPECT_EQ(json::to_canonical(route), R"({"address":"relay","collection":")" + kCollection + R"(","device":")" +
                                             kDevice + R"(","updated_at":"yesterday"})");
    // substr drops the closing brace so that one more member can be appended.
    const Case cases[] = {
        {text.substr(0, text.size() - 1) + R"(,"x":1})",
         "unknown field `x`, expected one of `collection`, `device`, `updated_at`, `address` at line 1 column 147"},
        {R"([")" + kCollection + R"(",")" + kDevice + R"(","t"])",
         "invalid length 3, expected struct RouteRecord with 4 elements at line 1 column 83"},
    };
    check_table<RouteRecord>(cases);
}

TEST(PublicIdentity, ReadsItsDeviceAndWritesTheIdInLowerCase) {
    std::string upper_id = kCollection;
    for (char& c : upper_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // secret_id is parsed as a UUID, so its capitals are gone when it is written again.
    auto identity = json::from_text<PublicIdentity>(R"({"device":)" + kDeviceText + R"(,"secret_id":")" + upper_id +
                                                    R"(","has_authority":true})");
    EXPECT_EQ(json::to_compact(identity),
              R"({"device":)" + kDeviceText + R"(,"secret_id":")" + kCollection + R"(","has_authority":true})");
    // has_authority takes a JSON boolean only; the string yes is not converted. The missing
    // secret_id is noticed at the closing brace, column 132.
    const Case cases[] = {
        {R"({"device":)" + kDeviceText + R"(,"secret_id":")" + kCollection + R"(","has_authority":"yes"})",
         "invalid type: string \"yes\", expected a boolean at line 1 column 183"},
        {R"({"device":)" + kDeviceText + R"(,"has_authority":true})", "missing field `secret_id` at line 1 column 132"},
    };
    check_table<PublicIdentity>(cases);
}

}  // namespace
}  // namespace korvale::crypto
