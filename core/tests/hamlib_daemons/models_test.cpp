/*
 * Pins the compact JSON of the daemon status, model and serial port rows, where keys come out in
 * alphabetical order and empty optionals as null, so a renamed field or state shows up here.
 */
#include "hamlib_daemons/models.hpp"

#include <gtest/gtest.h>

#include "hamlib_daemons/daemon_status.hpp"

namespace korvale::hamlib_daemons {
namespace {

TEST(ReplyRows, ValueForms) {
    EXPECT_EQ(json::to_compact(json::to_value(DaemonStatus{})),
              R"({"message":null,"pid":null,"program":null,"state":"off"})");
    // The pid is the largest 32-bit unsigned value; passing through a signed 32-bit type would
    // turn it into -1.
    EXPECT_EQ(json::to_compact(json::to_value(DaemonStatus{DaemonState::failed, "x", "/usr/bin/rigctld", 4294967295u})),
              R"({"message":"x","pid":4294967295,"program":"/usr/bin/rigctld","state":"failed"})");
    EXPECT_EQ(json::to_compact(json::to_value(HamlibModel{1, "Hamlib", "Dummy"})),
              R"({"id":1,"maker":"Hamlib","name":"Dummy"})");
    EXPECT_EQ(json::to_compact(json::to_value(SerialPort{"/dev/ttyUSB0", "ttyUSB0"})),
              R"({"device":"/dev/ttyUSB0","label":"ttyUSB0"})");
}

}  // namespace
}  // namespace korvale::hamlib_daemons
