// The rigctld client against Hamlib's own rigctld with its dummy radio:
// frequency, mode and split read and set, the radio's name, and the
// daemon's refusals with the operator's texts.
#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "hamlib_client/rig_client.hpp"
#include "support/error_of.hpp"
#include "support/hamlib_daemon.hpp"

namespace korvale::hamlib_client {
namespace {

using testing_support::error_of;

class RigClient : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
    testing_support::HamlibDaemon rig_{"rigctld"};
};

TEST_F(RigClient, TunesAndReadsBackFrequencyAndMode) {
    EXPECT_EQ(test_rig_read("127.0.0.1", rig_.port()), (RigReading{"FM", 145'000'000}));
    tune_rig("127.0.0.1", rig_.port(), 7'074'000, hamlib_mode_for("FT8", "", 7'074'000));
    EXPECT_EQ(test_rig_read("127.0.0.1", rig_.port()), (RigReading{"PKTUSB", 7'074'000}));
    tune_rig("127.0.0.1", rig_.port(), 0, hamlib_mode_for("SSB", "", 7'074'000));  // no frequency sent
    EXPECT_EQ(test_rig_read("127.0.0.1", rig_.port()), (RigReading{"LSB", 7'074'000}));
}

TEST_F(RigClient, ReadsCapabilitiesAndSplitOnOneConnection) {
    auto [c, caps, vfo_mode] = open_rig_session("127.0.0.1", rig_.port());
    EXPECT_FALSE(vfo_mode);
    EXPECT_TRUE(caps.can_get_split_vfo);
    EXPECT_TRUE(caps.can_get_split_freq);
    EXPECT_TRUE(caps.has_vfo_a_b);
    EXPECT_TRUE(caps.has_main_sub);
    EXPECT_EQ(read_rig_split(c, caps, 145'000'000), (SplitReading{false, std::nullopt}));
    rigctld_set(c, "S 1 VFOB");
    rigctld_set(c, "I 14075000");
    // Hamlib 4.5 prints no "Targetable features:" line, yet tells the
    // transmit frequency.
    EXPECT_FALSE(caps.targetable_listed);
    EXPECT_EQ(read_rig_split(c, caps, 14'074'000), (SplitReading{true, 14'075'000}));
    const auto tx = rigctld_extended_query(c, "i");
    EXPECT_EQ(tx.back(), (std::pair<std::string, std::string>{"TX Frequency", "14075000"}));
    EXPECT_EQ(rigctld_vfo_frequency(c, "Main"), 145'000'000u);
    // Bytes of one reply never leak into the next: frequency and mode still read.
    EXPECT_EQ(read_rig_frequency_mode(c).frequency_hz, 145'000'000u);
}

TEST_F(RigClient, NamesTheRadioAndReportsRefusals) {
    EXPECT_EQ(identify_rig(" 127.0.0.1", rig_.port()), "Hamlib Dummy");
    HamlibConnection c = open_rig_session("127.0.0.1", rig_.port()).connection;
    EXPECT_EQ(error_of([&] { rigctld_set(c, "F abc"); }), "The radio did not accept “F abc” (RPRT -1).");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { rigctld_set(c, "F abc"); }), "Radio nie przyjęło polecenia „F abc” (RPRT -1).");
    EXPECT_EQ(error_of([&] { rigctld_set(c, "F 7000000"); }), "no error");
}

}  // namespace
}  // namespace korvale::hamlib_client
