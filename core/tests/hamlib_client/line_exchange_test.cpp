// The line reader under both Hamlib clients, against a scripted server:
// size limits at their edges, lines in pieces, silence, early ends and the
// operator's messages for each failure.
#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "hamlib_client/line_exchange.hpp"
#include "hamlib_client/rig_client.hpp"
#include "hamlib_client/rotor_client.hpp"
#include "support/error_of.hpp"
#include "support/hamlib_daemon.hpp"

namespace korvale::hamlib_client {
namespace {

using testing_support::error_of;
using testing_support::ScriptedServer;

// Expected texts are mostly the English ones, so each test starts in language 1. TearDown puts
// back 0, the Polish texts, even after a test that switched languages midway, so the setting does
// not carry over into the next test.
class LineExchange : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
};

TEST_F(LineExchange, LinesUpToTheLimitPassAndOneByteMoreFails) {
    // The newline counts towards the limit: 8191 characters and "\n" make the 8192 bytes that
    // still pass, while the second line, 8192 characters and "\n", comes to 8193.
    const std::string exact(8191, 'a');
    ScriptedServer server({exact + "\n" + std::string(8192, 'b') + "\n"});
    HamlibConnection c = connect_rigctld("127.0.0.1", server.port());
    std::string line;
    EXPECT_EQ(read_hamlib_line(c.reader(), line), 8192u);
    EXPECT_EQ(line, exact + "\n");
    // read_hamlib_line appends to the string it is given, so the string is emptied before each new
    // line.
    line.clear();
    EXPECT_EQ(error_of([&] { read_hamlib_line(c.reader(), line); }), "Hamlib reply exceeds size limits");
}

TEST_F(LineExchange, PiecesJoinLeftoversReachTheNextCommandAndAPartialLastLineCounts) {
    // The first line is split over two chunks, and the second chunk already holds the "F" of the
    // next line. "tail" has no newline: the end of the stream ends it.
    ScriptedServer server({"14074", "000\nF", "M\n", "tail"});
    HamlibConnection c = connect_rigctld(" 127.0.0.1 ", server.port());
    std::string line;
    read_hamlib_line(c.reader(), line);
    EXPECT_EQ(line, "14074000\n");
    // Starting a command must keep bytes already received. Were the buffered "F" dropped here, the
    // next line would read "M".
    start_hamlib_command(c);
    line.clear();
    read_hamlib_line(c.reader(), line);
    EXPECT_EQ(line, "FM\n");
    line.clear();
    EXPECT_EQ(read_hamlib_line(c.reader(), line), 4u);
    EXPECT_EQ(line, "tail");
    line.clear();
    // For the bare reader the end of the stream is a count of 0, not an error; read_rigctld_line
    // turns the same end into the operator's message.
    EXPECT_EQ(read_hamlib_line(c.reader(), line), 0u);
    EXPECT_EQ(error_of([&] { read_rigctld_line(c); }), "rigctld closed the connection.");
}

TEST_F(LineExchange, TheBudgetCoversEveryLineOfOneCommand) {
    std::vector<std::string> chunks(33, std::string(8000, 'x') + "\n");
    ScriptedServer server(chunks);
    HamlibConnection c = connect_rotctld("127.0.0.1", server.port());
    std::string line;
    std::string error;
    // No start_hamlib_command between the reads, so all of them draw on one budget. The "" makes a
    // read without an error give an empty string, which keeps the loop going; the bound of 40 lies
    // past the 33 lines sent.
    for (int i = 0; i < 40 && error.empty(); ++i) error = error_of([&] { read_hamlib_line(c.reader(), line); }, "");
    EXPECT_EQ(error, "Hamlib reply exceeds size limits");
    // The line is not cleared between reads, so its size is the sum of what was accepted: 256,032
    // bytes. A 33rd line would make 264,033, and its failed read adds nothing to the string.
    EXPECT_EQ(line.size(), 32u * 8001u);  // 32 lines fit 262,144 bytes, the 33rd does not
}

TEST_F(LineExchange, ASilentDaemonGivesEachDaemonsTimeOutMessage) {
    // The connection has to stay open without a byte sent: an early end would be reported as a
    // closed connection, not as a time-out.
    ScriptedServer rig({}, std::chrono::milliseconds(3000));
    HamlibConnection c = connect_rigctld("127.0.0.1", rig.port());
    EXPECT_EQ(error_of([&] { read_rigctld_line(c); }),
              "rigctld is running, but the radio does not answer it. Check the radio is on and connected, and the "
              "COM port, model and speed in the radio settings.");
    std::string line;
    try {
        read_hamlib_line(c.reader(), line);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "Hamlib reply deadline exceeded");
        // The wording follows the Daemon argument, not the connection: an error caught on a
        // rigctld connection is worded here for rotctld.
        EXPECT_EQ(hamlib_io_error_message(Daemon::rotctld, e).message(),
                  "rotctld is running, but the rotator controller does not answer it. Check the controller is on "
                  "and connected, and the COM port, model and speed in the rotator settings.");
    }
}

TEST_F(LineExchange, AConnectionDroppedBeforeAnyReplyIsOpenedUpToTwiceMore) {
    // The answer to "\\chk_vfo" first, then the poll's.
    const std::string rig_reply = "0\n145000000\nFM\n15000\n";
    // Each before_reset entry is what one connection sends before it is dropped; the connection
    // after the last entry gets the full reply. Two empty entries thus need 2 + 1 = 3 connections,
    // while a third drop uses up the last attempt and its error reaches the caller.
    struct Case {
        std::vector<std::string> before_reset;
        const char* result;
        int connections;
    } cases[] = {
        {{""}, "no error", 2},
        {{"", ""}, "no error", 3},
        {{"", "", ""}, "rigctld closed the connection.", 3},
        {{"14507"}, "rigctld closed the connection.", 1},  // part of a reply came: not opened again
    };
    for (const auto& c : cases) {
        testing_support::DroppingServer server(c.before_reset, rig_reply);
        // The inner check runs only when the read succeeds; a failed read throws past it, and the
        // outer check compares the message.
        EXPECT_EQ(error_of([&] { EXPECT_EQ(test_rig_read("127.0.0.1", server.port()).frequency_hz, 145'000'000u); }),
                  c.result)
            << c.before_reset.size();
        EXPECT_EQ(server.accepted(), c.connections) << c.before_reset.size();
    }
    // Two replies in a row: the first "RPRT 0" ends the capabilities, the second is a state dump
    // without limits, which does not keep the name from being returned.
    testing_support::DroppingServer rotor({""}, "Model name: Dummy\nMfg name: Hamlib\nRPRT 0\nRPRT 0\n");
    EXPECT_EQ(read_rotor_limits("127.0.0.1", rotor.port()).name, "Hamlib Dummy");
    EXPECT_EQ(rotor.accepted(), 2);
    // The radio's name and capabilities come from a dump: one that ends
    // before it began, reset or closed, is a dropped connection too, not a
    // radio without them.
    for (const bool graceful : {false, true}) {
        testing_support::DroppingServer named({""}, "Model name: Dummy\nMfg name: Hamlib\nRPRT 0\n", graceful);
        EXPECT_EQ(error_of([&] { EXPECT_EQ(identify_rig("127.0.0.1", named.port()), "Hamlib Dummy"); }), "no error")
            << graceful;
        EXPECT_EQ(named.accepted(), 2) << graceful;
        // The "0" after the dump answers "\\chk_vfo", which open_rig_session sends on the same
        // connection.
        testing_support::DroppingServer capable({""}, "Can get Split VFO: Y\nRPRT 0\n0\n", graceful);
        EXPECT_EQ(error_of([&] { EXPECT_TRUE(open_rig_session("127.0.0.1", capable.port()).caps.can_get_split_vfo); }),
                  "no error")
            << graceful;
        EXPECT_EQ(capable.accepted(), 2) << graceful;
    }
    // Cut after a reply began: not opened again, whether the reset or the
    // end of the stream is read first.
    testing_support::DroppingServer cut({"Mfg name: Hamlib\n"}, "");
    try {
        identify_rig("127.0.0.1", cut.port());
        ADD_FAILURE() << "named a radio from half a dump";
    } catch (const Error& e) {
        EXPECT_EQ(hamlib_io_error_message(Daemon::rigctld, e).message(), "rigctld closed the connection.");
    }
    EXPECT_EQ(cut.accepted(), 1);
}

TEST_F(LineExchange, RefusedConnectionsNameTheTrimmedAddressInBothLanguages) {
    // Nothing listens on this port, so the connection is refused at once instead of running into a
    // deadline.
    const auto port = testing_support::free_loopback_port();
    EXPECT_EQ(error_of([&] { connect_rigctld("  127.0.0.1 ", port); }),
              "No connection to rigctld at 127.0.0.1:" + std::to_string(port) + ". Is rigctld running?");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { connect_rotctld("127.0.0.1", port); }),
              "Brak połączenia z rotctld na 127.0.0.1:" + std::to_string(port) + ". Czy rotctld jest uruchomiony?");
}

TEST_F(LineExchange, RprtLinesOfGetRepliesAreErrorsWhateverTheirCode) {
    // A get reply should carry a value, so an RPRT line in its place is an error even with code 0.
    // Surrounding blanks do not hide it, but "RPRT" without a code passes as an ordinary line.
    struct Case {
        const char* line;
        const char* result;
    } cases[] = {
        {"RPRT -11\n", "rigctld could not read the radio (code -11). Check the radio is on and connected."},
        {"  RPRT 0  \n", "rigctld could not read the radio (code 0). Check the radio is on and connected."},
        {"RPRT\n", "no error"},
        {" 14074000 \n", "no error"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { rprt_line_error(c.line); }), c.result) << c.line;
    EXPECT_EQ(rprt_line_error(" 14074000 \n"), "14074000");
}

TEST_F(LineExchange, InvalidUtf8IsRefused) {
    // "ok" takes indexes 0 and 1, so the bad byte is the one at index 2 that the message names.
    ScriptedServer server({"ok\xff\n"});
    HamlibConnection c = connect_rigctld("127.0.0.1", server.port());
    std::string line;
    EXPECT_EQ(error_of([&] { read_hamlib_line(c.reader(), line); }), "invalid utf-8 sequence of 1 bytes from index 2");
}

}  // namespace
}  // namespace korvale::hamlib_client
