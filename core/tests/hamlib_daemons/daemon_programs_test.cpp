// Reading what the daemons print: port failures in the operator's words,
// the last lines kept, model tables, and the serial ports of a /sys tree
// the test builds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/messages.hpp"
#include "hamlib_daemons/daemon_programs.hpp"
#include "hamlib_daemons/model_list.hpp"
#include "hamlib_daemons/serial_ports.hpp"
#include "hamlib_daemons/supervisor.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::hamlib_daemons {
namespace {

namespace fs = std::filesystem;

TEST(PortErrors, LinesBecomeTheOperatorsMessages) {
    set_message_language(1);
    struct Case {
        const char* line;
        // What the operator should read, or nullopt when the line does not report a port failure.
        std::optional<std::string> message;
    } cases[] = {
        {"serial_open: Unable to open COM7: Access is denied",
         "Port COM7 is taken by another program, e.g. WSJT-X or the maker's software."},
        {"unable to open COM7: cannot find the file specified",
         "There is no port COM7. Is the device switched on and connected?"},
        {"bind failed: Address already in use", "The TCP port is already taken by another program."},
        {"  open failed: timeout  ", "Cannot open port COM7: open failed: timeout"},
        {"rig_init: ok", std::nullopt},
    };
    // The port named in a message comes from the second argument: the timeout line never mentions
    // COM7, yet its message does. That line also loses its outer spaces before it is quoted.
    for (const auto& c : cases) EXPECT_EQ(classify_port_open_error(c.line, "COM7"), c.message) << c.line;
    set_message_language(0);
    // Language 0 gives the Polish wording around the same untranslated daemon text.
    EXPECT_EQ(classify_port_open_error("open failed: x", "COM7"), "Nie można otworzyć portu COM7: open failed: x");
    // Letter case does not matter in the folder name, but the hyphen in "ham-lib" breaks the
    // match.
    EXPECT_TRUE(is_hamlib_folder_name("/opt/HamLib-w64-4.6"));
    EXPECT_FALSE(is_hamlib_folder_name("/opt/ham-lib"));
}

TEST(DaemonOutputReader, KeepsTheLastThreeLinesCutToTwoHundredCharacters) {
    set_message_language(1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Seven lines with text and one of spaces. The port error comes first, so it has long left the
    // last three lines when the reading ends.
    const std::string text = "unable to open /dev/ttyUSB3: Permission denied\none\n   \ntwo\n" + std::string(500, 'x') +
                             "\nthree\nfour\nplain line\n";
    // Nobody reads the pipe yet, so the text has to fit its buffer. The write end is closed next,
    // because the reader would otherwise wait for more instead of meeting the end.
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fds[1]);
    DaemonOutput output;
    read_daemon_output(fds[0], "/dev/ttyUSB3", output);
    EXPECT_EQ(output.recent_lines.with([](auto& l) { return l; }),
              (std::deque<std::string>{"three", "four", "plain line"}));
    // The port error is kept apart from the recent lines: later harmless output pushes it out of
    // the deque but does not clear it.
    EXPECT_EQ(output.last_port_error.with([](auto& l) { return l; }),
              "Port /dev/ttyUSB3 is taken by another program, e.g. WSJT-X or the maker's software.");
    int again[2];
    ASSERT_EQ(::pipe(again), 0);
    // The long line of the first text was already pushed out, so the cut needs a long line that
    // stays last: 500 characters go in and 200 are kept.
    const std::string long_line = std::string(500, 'y') + "\n";
    ASSERT_EQ(::write(again[1], long_line.data(), long_line.size()), 501);
    ::close(again[1]);
    // The same output object is filled again, so the new line joins what the first reading left.
    read_daemon_output(again[0], "", output);
    EXPECT_EQ(output.recent_lines.with([](auto& l) { return l.back(); }), std::string(200, 'y'));
    set_message_language(0);
}

TEST(ModelLists, ColumnsRowsAndOrder) {
    const auto row = [](std::string_view l) { return parse_hamlib_model_line(l); };
    // The columns after the third (version, status, macro) are dropped.
    EXPECT_EQ(row("     1  Hamlib                 Dummy                   20221128.0      Stable      RIG_MODEL_DUMMY"),
              (HamlibModel{1, "Hamlib", "Dummy"}));
    // A single space belongs to the name; two or more end the column.
    EXPECT_EQ(row("  5  TRXManager   TRXManager 5.7.630+   2021  Stable"),
              (HamlibModel{5, "TRXManager", "TRXManager 5.7.630+"}));
    // A tab separates columns as well, and the double space cuts the name to "FT".
    EXPECT_EQ(row("7\tYaesu  FT  991"), (HamlibModel{7, "Yaesu", "FT"}));
    EXPECT_EQ(row("+8  ACME  X"), (HamlibModel{8, "ACME", "X"}));
    // In turn: a heading, a negative id, 2^32 (one more than 32 bits hold), an id with a letter in
    // it, and a row without a model name.
    for (const char* bad :
         {" Rig #  Mfg   Model   Version", "-8  ACME  X", "4294967296  ACME  X", "1a  ACME  X", "9  ACME"})
        EXPECT_EQ(row(bad), std::nullopt) << bad;
    // Ids go in as 3, 2, 1 and come out as 1, 2, 3. The carriage return does not stay in the name,
    // and the heading is skipped without failing the list.
    const auto list = parse_hamlib_model_list("3  yaesu  FT-1\r\n2  Yaesu  FT-1\n1  ACME  Z\nheader\n");
    EXPECT_EQ(list, (std::vector<HamlibModel>{{1, "ACME", "Z"}, {2, "Yaesu", "FT-1"}, {3, "yaesu", "FT-1"}}));
}

TEST(ModelLists, TheInstalledDaemonsListTheirDummies) {
    for (const auto tool : {model::HamlibTool::rig, model::HamlibTool::rotor}) {
        const auto program = locate_hamlib_program(tool, std::nullopt);
        // An ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(program.has_value());
        const ModelList list = list_hamlib_models(*program);
        EXPECT_NE(std::find(list.models.begin(), list.models.end(), HamlibModel{1, "Hamlib", "Dummy"}),
                  list.models.end());
        EXPECT_TRUE(list.version.starts_with("Hamlib 4")) << list.version;
    }
    set_message_language(1);
    try {
        // This program starts and ends without printing anything, so the failure comes from the
        // empty list and not from the launch.
        list_hamlib_models("/bin/true");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "/bin/true gave no list of models.");
    }
    try {
        // Here the launch itself fails, and full_text() carries the system's reason along with the
        // message.
        list_hamlib_models("/nonexistent/rigctld");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.full_text(),
                  "/nonexistent/rigctld: cannot start external program: No such file or directory (os error 2)");
    }
    set_message_language(0);
}

// A /sys and /dev of the test's making: a USB adapter with a serial number,
// one without, a motherboard UART, a phantom legacy port and a virtual
// console without hardware.
TEST(SerialPorts, ListedFromAFakeSysTree) {
    store::testing::TempFolder dir;
    const fs::path sys = dir.path() / "sys", dev = dir.path() / "dev";
    const fs::path usb = sys / "devices/pci0000:00/usb1/1-1";
    // Each value ends in a newline, as in a real /sys, so the reader has to strip it before
    // building a label.
    auto put = [](const fs::path& p, const std::string& v) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << v << "\n";
    };
    // A port has a class entry, a node in /dev and, if there is hardware behind it, a "device"
    // link into the device tree.
    auto tty = [&](const std::string& name, const std::optional<fs::path>& device) {
        fs::create_directories(sys / "class/tty" / name);
        if (device) {
            fs::create_directories(*device);
            fs::create_directory_symlink(*device, sys / "class/tty" / name / "device");
        }
        put(dev / name, "");
    };
    put(usb / "idVendor", "0403");
    put(usb / "serial", "A50285BI");
    put(usb / "manufacturer", "FTDI");
    put(usb / "product", "FT232R USB UART");
    // The link ends two levels below the folder that holds the USB attributes; for ttyUSB1 it is
    // one level. The search therefore has to climb from the device and not count on a fixed depth.
    tty("ttyUSB0", usb / "1-1:1.0/ttyUSB0");
    const fs::path usb2 = sys / "devices/pci0000:00/usb1/1-2";
    put(usb2 / "idVendor", "10c4");
    put(usb2 / "product", "CP2102 USB to UART");
    tty("ttyUSB1", usb2 / "1-2:1.0");
    tty("ttyS0", sys / "devices/pnp0/00:01");
    put(sys / "class/tty/ttyS0/type", "4");
    tty("ttyS1", sys / "devices/platform/serial8250");
    // This port has a device link just like ttyS0; the type 0 is what keeps it off the list.
    put(sys / "class/tty/ttyS1/type", "0");
    tty("tty1", std::nullopt);
    fs::create_directories(sys / "class/tty/ttyUSB7");  // gone from /dev
    // The link leads to the same working adapter as ttyUSB0, so the absent /dev node is the one
    // reason to leave this port out.
    fs::create_directory_symlink(usb / "1-1:1.0/ttyUSB0", sys / "class/tty/ttyUSB7/device");

    const std::string d = dev.string();
    // A label joins path, serial number, and maker with product by " · ". Parts that are absent
    // leave no empty separator, as ttyUSB1 shows, and a port without USB data is labelled by its
    // path.
    EXPECT_EQ(list_serial_ports(dev, sys),
              (std::vector<SerialPort>{{d + "/ttyS0", d + "/ttyS0"},
                                       {d + "/ttyUSB0", d + "/ttyUSB0 · A50285BI · FTDI FT232R USB UART"},
                                       {d + "/ttyUSB1", d + "/ttyUSB1 · CP2102 USB to UART"}}));
    // A missing /sys folder means no ports, not an error.
    EXPECT_TRUE(list_serial_ports(dev, dir.path() / "nothing").empty());
}

}  // namespace
}  // namespace korvale::hamlib_daemons
