// What a recipe asks of a contact, and the file-name pieces made from group
// values.
#include <gtest/gtest.h>

#include "export/recipes.hpp"
#include "export/support.hpp"

namespace korvale::exports {
namespace {

TEST(FileNameSlug, CleansGroupValuesIntoNamePieces) {
    const struct {
        const char* value;
        const char* slug;
    } cases[] = {
        {" n0call/p ", "N0CALL-P"},
        {"SP-0123", "SP-0123"},
        {"--//--", ""},
        {"Łódź", "D"},  // each non-ASCII letter is one "-", and the runs fold away
        {"ŁÓ", ""},
        {"\u00a0sp5abc\u2003", "SP5ABC"},  // Unicode white space is trimmed
        {"a--b", "A-B"},
    };
    for (const auto& c : cases) EXPECT_EQ(file_name_slug(c.value), c.slug) << c.value;
    std::string out = "x";
    slug_ascii("a/ł", out);
    EXPECT_EQ(out, "xa--");
}

TEST(RequiredFieldMissing, ReadsTheRecordThenExtraFieldsThenReferences) {
    model::Qso q = testing::contact("SP5ABC", "DL1AA", "2024-05-01T10:00:00Z");
    q.fields["POTA_REF"] = "  ";
    q.fields["NAME"] = "Jan";
    q.references.push_back({"pota", "SP-0001", model::Side::local});
    q.references.push_back({"WWFF", " ", model::Side::remote});
    const struct {
        const char* field;
        bool missing;
    } cases[] = {
        {"CALL", false},        {"GRIDSQUARE", false}, {"MY_GRIDSQUARE", true}, {"FREQ", true},
        {"TIME_OFF", true},     {"QSO_DATE", false},   {"NAME", false},         {"POTA_REF", true},
        {"MY_POTA_REF", false}, {"WWFF_REF", true},    {"call", true},          {"SUBMODE", true},
    };
    for (const auto& c : cases) EXPECT_EQ(required_field_missing(q, c.field), c.missing) << c.field;
}

}  // namespace
}  // namespace korvale::exports
