// Trying a radio's launch once, through a private rigctld.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/messages.hpp"
#include "hamlib_daemons/connection_test.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"

namespace korvale::hamlib_daemons {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(RadioConnectionTest, ReadsTheDummyRadioThenStopsItsDaemon) {
    set_message_language(1);
    // With no folder given, the rigctld installed on the machine is used, so this test needs
    // Hamlib. The short times keep the trial brief.
    const auto reading = test_radio_connection({true, 1, "/dev/null", 0}, std::nullopt, {{100ms}, 200ms, 200ms});
    EXPECT_EQ(reading, (hamlib_client::RigReading{"FM", 145'000'000}));
    EXPECT_EQ(testing_support::error_of([] {
                  // Model 0 stands for no choice and is refused with a message for the operator.
                  test_radio_connection({true, 0, "", 0}, std::nullopt);
              }),
              "Choose a model from Hamlib's list.");
    store::testing::TempFolder dir;
    const fs::path script = dir.path() / "rigctld";
    std::ofstream(script) << "#!/bin/sh\necho 'unable to open /dev/ttyUSB4: Device busy' >&2\nexit 1\n";
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_EQ(testing_support::error_of([&] {
                  test_radio_connection({true, 1, "/dev/ttyUSB4", 0}, dir.path().string(), {{100ms}, 200ms, 200ms});
              }),
              "Port /dev/ttyUSB4 is taken by another program, e.g. WSJT-X or the maker's software.");
    // The checks above are EXPECTs, so a failed comparison still reaches this reset.
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::hamlib_daemons
