// The published index and the DXCC entity list: unknown members skipped,
// everything else as strict as any record.
#include "catalog/published.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/error_of.hpp"

namespace korvale::catalog::published {
namespace {

using testing_support::error_of;

TEST(PublishedIndex, Reads) {
    EXPECT_EQ(read_index("{}"), Index{});
    EXPECT_EQ(read_index(R"( {"programs":[]} )"), Index{});
    // The nested "generated" and the "extra" member are unknown and skipped whole. The second
    // catalog is an array, read by position, and needs all six elements; the first is an object
    // and may leave out its size, which reads as 0.
    const auto index = read_index(R"({"generated":{"by":["x",{"y":null}]},
        "programs":[{"file":"wpx.signed.json","id":"wpx","name":"WPX","version":3,"extra":true}],
        "catalogs":[{"file":"parks.yaml","id":"p","name":"Parks","program":"POTA","version":1},
                    ["c.yaml","c","C","SOTA",2,1024]]})");
    ASSERT_EQ(index.programs.size(), 1u);
    EXPECT_EQ(index.programs[0].role, "");
    EXPECT_FALSE(index.programs[0].contest);
    EXPECT_EQ(index.catalogs.at(0).size, 0u);
    EXPECT_EQ(index.catalogs.at(1).size, 1024u);

    // The object is left open so each row can add its own ending. The start up to here takes 13 +
    // 31 = 44 characters, so a closing brace stands at column 45, where the missing version is
    // reported.
    const std::string program = R"({"file":"f","id":"i","name":"n")";
    // A wrong value is reported at its last character: ",\"version\":-1" adds 13 to 44, giving 57.
    // The value 4294967296 is one more than a u32 holds. A role may be absent but not null, and a
    // known field may not appear twice.
    const struct {
        std::string json;
        std::string outcome;
    } rows[] = {
        {R"({"programs":[)" + program + "}]}", "missing field `version` at line 1 column 45"},
        {R"({"programs":[)" + program + R"(,"version":-1}]})",
         "invalid value: integer `-1`, expected u32 at line 1 column 57"},
        {R"({"programs":[)" + program + R"(,"version":1.5}]})",
         "invalid type: floating point `1.5`, expected u32 at line 1 column 58"},
        {R"({"programs":[)" + program + R"(,"version":4294967296}]})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 65"},
        {R"({"programs":[],"programs":[]})", "duplicate field `programs` at line 1 column 25"},
        {R"({"programs":[)" + program + R"(,"version":1,"role":null}]})",
         "invalid type: null, expected a string at line 1 column 68"},
        {R"({"catalogs":[["f","i","n","P"]]})",
         "invalid length 4, expected struct Catalog with 6 elements at line 1 column 30"},
        {"{} x", "trailing characters at line 1 column 4"},
    };
    for (const auto& r : rows) EXPECT_EQ(error_of([&] { read_index(r.json); }, "ok"), r.outcome) << r.json;
}

TEST(PublishedIndex, EntityList) {
    // An entity can also be written as an object or as an array of two. The unknown "deleted" is
    // skipped and has no effect on the result.
    const auto list = read_entity_list(R"([{"code":"291","name":"United States of America","deleted":false},
        ["0","- none -"]])");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (Entity{"291", "United States of America"}));
    // The code is text, so an unquoted 291 is refused and not converted.
    EXPECT_EQ(error_of([&] { read_entity_list(R"([{"code":291,"name":"x"}])"); }),
              "invalid type: integer `291`, expected a string at line 1 column 12");
    EXPECT_EQ(error_of([&] { read_entity_list(R"([["1"]])"); }),
              "invalid length 1, expected struct Entity with 2 elements at line 1 column 6");
}

}  // namespace
}  // namespace korvale::catalog::published
