// Reading rigctld's frequencies, the modes sent to the radio for the
// logbook's modes and the logbook's modes for the radio's, and the get
// replies of a daemon that refuses.
#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "hamlib_client/rig_client.hpp"
#include "support/error_of.hpp"
#include "support/hamlib_daemon.hpp"

namespace korvale::hamlib_client {
namespace {

TEST(RigFrequency, ReadsWholeHertzOnly) {
    // A fraction of zeros and a leading plus are accepted. Zero, a sign without digits and inner
    // blanks give no value, and neither does 18446744073709551616, which is 2^64, one more than
    // the result type holds.
    struct Case {
        const char* text;
        std::optional<std::uint64_t> hz;
    } cases[] = {{"14074000.000000", 14'074'000},
                 {"+7074000", 7'074'000},
                 {"0", std::nullopt},
                 {"-5", std::nullopt},
                 {"", std::nullopt},
                 {"14 074 000", std::nullopt},
                 {"+", std::nullopt},
                 {"18446744073709551616", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(parse_rig_hz(c.text), c.hz) << c.text;
}

TEST(RigModes, LogbookModesToHamlib) {
    // A submode decides before the frequency does: "lsb" stays LSB at 14.2 MHz. Without one, SSB
    // is LSB at 7.1 MHz and USB at 14.2 MHz or with no frequency known. The stretch from 5,250,000
    // to 5,449,999 Hz is USB as well, and 5,450,000 is LSB again.
    struct Case {
        const char* mode;
        const char* submode;
        std::optional<std::uint64_t> hz;
        std::optional<std::string> hamlib;
    } cases[] = {
        {"FT8", "", 14'074'000, "PKTUSB"},       {" cw ", "", std::nullopt, "CW"},
        {"SSB", "lsb", 14'200'000, "LSB"},       {"SSB", "", 7'100'000, "LSB"},
        {"SSB", "", 5'357'000, "USB"},           {"SSB", "", 14'200'000, "USB"},
        {"SSB", "", std::nullopt, "USB"},        {"SSB", "", 5'250'000, "USB"},
        {"SSB", "", 5'449'999, "USB"},           {"SSB", "", 5'450'000, "LSB"},
        {"MFSK16", "", 7'000'000, std::nullopt}, {"", "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hamlib_mode_for(c.mode, c.submode, c.hz), c.hamlib) << c.mode << c.hz.value_or(0);
}

TEST(RigModes, HamlibModesToTheLogbook) {
    using Pair = std::pair<std::string, std::string>;
    // The sideband moves into the submode; the reversed and wide variants below lose their
    // distinction and leave the submode empty.
    EXPECT_EQ(logbook_mode_for(" usb "), (Pair{"SSB", "USB"}));
    EXPECT_EQ(logbook_mode_for("CWR"), (Pair{"CW", ""}));
    EXPECT_EQ(logbook_mode_for("WFM"), (Pair{"FM", ""}));
    EXPECT_EQ(logbook_mode_for("RTTYR"), (Pair{"RTTY", ""}));
    // The two mappings are not inverses: FT8 is sent as PKTUSB, but PKTUSB read back names no
    // logbook mode.
    EXPECT_EQ(logbook_mode_for("PKTUSB"), std::nullopt);
}

TEST(RigReplies, GetErrorsUnreadableFrequenciesAndShortExtendedReplies) {
    // There is no fixture here, so the language is set by hand and put back at the end.
    set_message_language(1);
    {
        testing_support::ScriptedServer server({"RPRT -11\n"});
        HamlibConnection c = connect_rigctld("127.0.0.1", server.port());
        EXPECT_EQ(testing_support::error_of([&] { read_rig_frequency_mode(c); }),
                  "rigctld could not read the radio (code -11). Check the radio is on and connected.");
    }
    {
        testing_support::ScriptedServer server({"0\n"});
        HamlibConnection c = connect_rigctld("127.0.0.1", server.port());
        EXPECT_EQ(testing_support::error_of([&] { read_rig_frequency_mode(c); }),
                  "rigctld gave a frequency that cannot be read: 0");
    }
    {
        std::string seventy;
        // These 70 pairs have no closing RPRT line, so only the reader's own cap can end the
        // second query before the data runs out.
        for (int i = 0; i < 70; ++i) seventy += "k" + std::to_string(i) + ": v\n";
        testing_support::ScriptedServer server({"Split: 1\nRPRT -1\n" + seventy});
        HamlibConnection c = connect_rigctld("127.0.0.1", server.port());
        // The "Split: 1" read before "RPRT -1" is discarded: a refused query gives no pairs at
        // all. It must also stop at that line, leaving the pairs behind it for the next query,
        // which takes 64 of the 70.
        EXPECT_TRUE(rigctld_extended_query(c, "s").empty());
        EXPECT_EQ(rigctld_extended_query(c, "s").size(), 64u);
    }
    {
        // The dump ends well but has no model line; a manufacturer alone is not accepted as a
        // name.
        testing_support::ScriptedServer server({"Mfg name: ACME\nRPRT 0\n"});
        EXPECT_EQ(testing_support::error_of([&] { identify_rig("127.0.0.1", server.port()); }),
                  "rigctld did not name the radio.");
    }
    // EXPECT checks let the test run on after a failure, so this line is still reached. A failed
    // ASSERT would return early and leave later tests in English.
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::hamlib_client
