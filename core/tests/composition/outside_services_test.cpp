// The outside services the requests reach: the root's sessions come with the
// production ones, a test may put its own in their place, and a session
// built without them says which one is missing.
#include <gtest/gtest.h>

#include "composition/session_services.hpp"
#include "eqsl/service.hpp"
#include "handlers/services/outside_services.hpp"
#include "lotw/report.hpp"
#include "lotw/tqsl.hpp"
#include "qrz/service.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"

namespace korvale::composition {
namespace {

using korvale::testing_support::full_error_of;

TEST(OutsideServices, TheRootsSessionsTalkToTheProductionServicesUnlessATestSetsItsOwn) {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities identities;
    HandledSession session(dir.path() / "book", identities.store);
    auto& services = session.slot<handlers::OutsideServicesSlot>();
    EXPECT_EQ(&services.qrz(), &qrz::production_qrz_service());
    EXPECT_EQ(&services.eqsl(), &eqsl::production_eqsl_service());
    EXPECT_EQ(&services.tqsl(), &lotw::production_tqsl_service());
    EXPECT_EQ(&services.lotw_report(), &lotw::production_lotw_report_service());

    const qrz::QrzLogbookService fake;
    services.set({.qrz = &fake});
    EXPECT_EQ(&services.qrz(), &fake);
    EXPECT_EQ(full_error_of([&] { services.eqsl(); }), "no eQSL service was set for this logbook");
}

TEST(OutsideServices, ASlotNeverSetNamesEachMissingService) {
    const handlers::OutsideServicesSlot bare;
    EXPECT_EQ(full_error_of([&] { bare.qrz(); }), "no QRZ logbook service was set for this logbook");
    EXPECT_EQ(full_error_of([&] { bare.eqsl(); }), "no eQSL service was set for this logbook");
    EXPECT_EQ(full_error_of([&] { bare.tqsl(); }), "no TQSL service was set for this logbook");
    EXPECT_EQ(full_error_of([&] { bare.lotw_report(); }), "no LoTW report service was set for this logbook");
}

}  // namespace
}  // namespace korvale::composition
