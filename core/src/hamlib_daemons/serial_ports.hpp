#pragma once
// The serial ports of this computer, for choosing the radio's or the
// rotator's port: the tty devices the kernel lists under /sys/class/tty that
// sit on real hardware and exist under /dev, each labelled with its USB
// serial number and product where the kernel knows them.
#include <filesystem>
#include <vector>

#include "hamlib_daemons/models.hpp"

namespace korvale::hamlib_daemons {

// Never fails: what cannot be read gives fewer entries. The roots are
// parameters so tests can build their own trees.
std::vector<SerialPort> list_serial_ports(const std::filesystem::path& dev_root = "/dev",
                                          const std::filesystem::path& sys_root = "/sys");

}  // namespace korvale::hamlib_daemons
