#include <gtest/gtest.h>

#include <map>

#include "base/hash.hpp"
#include "crypto/records.hpp"

namespace korvale::crypto {
namespace {

struct Keyed {
    std::map<std::string, std::int64_t> values;
    std::vector<std::map<std::string, std::uint64_t>> nested;
};
constexpr auto json_record(json::type_t<Keyed>) {
    return json::record<Keyed>("Keyed", json::field("values", &Keyed::values), json::field("nested", &Keyed::nested));
}

// Signatures and record ids depend on these bytes: keys sort by their
// escaped form as if each ended with its closing quotation mark.
TEST(Canonical, SortsByEscapedKeyBytes) {
    Keyed k;
    k.values = {{"a", 0}, {"a ", -1}, {"a!", 1}, {"a\"", 2}, {"a#", 3}, {"a\n", 4}, {"a0", INT64_MIN}};
    k.nested = {{{"z", 18446744073709551615u}, {"y", 0}}, {}};
    EXPECT_EQ(
        json::to_canonical(k),
        R"({"nested":[{"y":0,"z":18446744073709551615},{}],"values":{"a ":-1,"a!":1,"a":0,"a#":3,"a0":-9223372036854775808,"a\"":2,"a\n":4}})");
}

TEST(Canonical, DigestIsTheHexSha256OfTheCanonicalText) {
    Device d{*parse_uuid("0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60"), "ż/\x7f\x1f", "aa", "bb"};
    const std::string text = json::to_canonical(d);
    EXPECT_EQ(text,
              "{\"id\":\"0b5e1f3a-8c2d-4e6f-9a1b-7c3d5e2f4a60\",\"name\":\"ż/\x7f\\u001f\",\"signing_key\":\"aa\","
              "\"transport_key\":\"bb\"}");
    EXPECT_EQ(json::digest_of(d), sha256_hex(text));
}

}  // namespace
}  // namespace korvale::crypto
