// The session's code index of a program's catalog, and the reference
// marks that look codes up in it.
#include <gtest/gtest.h>

#include <string>

#include "catalog/installed.hpp"
#include "catalog/reference_names.hpp"
#include "composition/support/session_fixture.hpp"
#include "handlers/contacts/mark_requests.hpp"
#include "json/json.hpp"

namespace korvale::handlers {
namespace {

// Both entries are the same for every program. The first code is quoted to keep its leading space
// and is in lower case, so lookups have to normalise the stored side as well.
std::string catalog_file(std::string_view program, std::string_view source) {
    return "format: zudererodi/1\nid: x\nname: N\nprogram: " + std::string(program) +
           "\nversion: 1\nsource: " + std::string(source) +
           "\nentries:\n  - code: ' spff-0001'\n  - {code: SPFF-0002, retired: true}\n";
}

using CatalogNames = testing::SessionTest;

TEST_F(CatalogNames, FamilyNamesShareOneCachedIndexUntilTheCatalogChanges) {
    store::Store store = open();
    const auto reference_catalog_names = [&](session::Session& session, store::Store& s, std::string_view program) {
        return catalog::reference_catalog_names(session.slot<catalog::ReferenceNamesCache>(), s, program);
    };
    // Both files carry the id "x", yet the two catalogs stand side by side: the program tells them
    // apart.
    catalog::install_catalog(store, catalog_file("WWFF", "wwff.co"));
    catalog::install_catalog(store, catalog_file("SOTA", "sota"));
    const auto wwff = reference_catalog_names(session(), store, "WWFF");
    ASSERT_TRUE(wwff);
    // Equality here means the same object: SPFF belongs to the WWFF family and must not build an
    // index of its own.
    EXPECT_EQ(reference_catalog_names(session(), store, "spff"), wwff);
    EXPECT_EQ(reference_catalog_names(session(), store, " sota ")->source, "sota");
    EXPECT_FALSE(reference_catalog_names(session(), store, "POTA"));

    catalog::install_catalog(store, catalog_file("WWFF", "again"));
    const auto fresh = reference_catalog_names(session(), store, "wwff");
    // The old index is still held in wwff, so the new one cannot reappear at its address and pass
    // for a cached one.
    EXPECT_NE(fresh, wwff);
    EXPECT_EQ(fresh->source, "again");

    const auto mark = [&](const char* code) {
        return json::to_compact(*reference_mark_of({"SPFF", code, model::Side::remote}, {}, {}, fresh.get()).catalog);
    };
    // The trailing space and lower case of the query do not matter.
    EXPECT_EQ(mark("spff-0001 "), R"({"listed":true,"retired":false,"source":"again"})");
    EXPECT_EQ(mark("SPFF-0002"), R"({"listed":true,"retired":true,"source":"again"})");
    // An unknown code still gets a mark, with listed false.
    EXPECT_EQ(mark("SPFF-9"), R"({"listed":false,"retired":false,"source":"again"})");
    // Without an index there is no mark at all, which differs from "not listed".
    EXPECT_FALSE(reference_mark_of({"X", "1", model::Side::remote}, {}, {}).catalog);
}

}  // namespace
}  // namespace korvale::handlers
