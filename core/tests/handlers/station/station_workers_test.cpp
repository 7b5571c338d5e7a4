// Starting a logbook's station workers when its store cannot open: the
// error stream tells the store's own failure, which names the file, and
// not as a failure of one of the workers.
#include "handlers/station/station_workers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/messages.hpp"
#include "composition/session_services.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;

TEST(StationWorkers, AStoreThatCannotOpenIsToldAsTheStoresOwnFailure) {
    set_message_language(1);
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities identities;
    const fs::path folder = dir.path() / "book";
    fs::create_directories(folder);
    const fs::path file = folder / "korvale.sqlite3";
    store::testing::make_fixture(file, "CREATE TABLE log (call TEXT, band TEXT);", 0);
    composition::HandledSession session(folder, identities.store);
    ::testing::internal::CaptureStderr();
    start_station_workers(session);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, "korvale: " + file.string() +
                        " is not a korvale logbook file: it is another program's SQLite database. korvale leaves it "
                        "as it is.\n");
    session.close_logbook_session();
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::handlers
