/*
 * Turns the kernel's tty entries into labelled ports. An entry counts when it has a device, is no
 * phantom UART and has a node under dev_root; describe then climbs from its device to the USB
 * attributes. The list is sorted by label before repeated devices are dropped. File errors go into
 * error codes and only shorten the result.
 */
#include "hamlib_daemons/serial_ports.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "base/text.hpp"

namespace korvale::hamlib_daemons {

namespace fs = std::filesystem;

namespace {

// How far up from the tty's device the USB attributes are looked for.
constexpr int kUsbLevels = 4;

// Takes the first line only; a missing or empty file gives an empty string, which callers treat as
// unknown.
std::string read_attribute(const fs::path& p) {
    std::ifstream in(p);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    return std::string(text::trim(text::from_utf8_lossy(line)));
}

struct Described {
    std::string usb_serial;
    std::string description;
};

// The USB interface's parents carry serial, manufacturer and product.
Described describe(const fs::path& device) {
    Described d;
    std::error_code ec;
    // The links must be resolved first: the parents of the unresolved path lie in the class
    // directory, not in the hardware tree.
    fs::path at = fs::canonical(device, ec);
    if (ec) return d;
    // Level 0 is the device itself, so at most five directories are tried.
    for (int level = 0; level <= kUsbLevels && !at.empty() && at != at.root_path(); ++level, at = at.parent_path()) {
        if (!fs::exists(at / "idVendor", ec)) continue;
        d.usb_serial = read_attribute(at / "serial");
        const std::string maker = read_attribute(at / "manufacturer");
        const std::string product = read_attribute(at / "product");
        // Avoids naming the maker twice: "Abc" with "Abc Serial" stays "Abc Serial", while "Abc"
        // with "Serial" becomes "Abc Serial".
        d.description = product.empty()                               ? maker
                        : maker.empty() || product.starts_with(maker) ? product
                                                                      : maker + " " + product;
        return d;
    }
    d.description = read_attribute(device / "interface");
    return d;
}

// A legacy 8250 port without hardware behind it reports type 0.
bool phantom_uart(const fs::path& tty) {
    std::error_code ec;
    if (!fs::exists(tty / "type", ec)) return false;
    return read_attribute(tty / "type") == "0";
}

}  // namespace

std::vector<SerialPort> list_serial_ports(const fs::path& dev_root, const fs::path& sys_root) {
    std::vector<SerialPort> out;
    std::error_code ec;
    fs::directory_iterator it(sys_root / "class" / "tty", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path tty = it->path();
        std::error_code e2;
        if (!fs::exists(tty / "device", e2) || phantom_uart(tty)) continue;
        const std::string name = tty.filename().string();
        const fs::path node = dev_root / name;
        if (!fs::exists(node, e2)) continue;
        const Described d = describe(tty / "device");
        std::vector<std::string> parts{node.string()};
        for (const std::string& extra : {d.usb_serial, d.description}) {
            const std::string_view t = text::trim(extra);
            if (t.empty()) continue;
            // A serial number and description that differ only in ASCII case appear once in the
            // label.
            if (std::none_of(parts.begin(), parts.end(),
                             [&](const std::string& p) { return text::ascii_iequals(p, t); }))
                parts.emplace_back(t);
        }
        std::string label;
        for (const auto& p : parts) label += (label.empty() ? "" : " · ") + p;
        out.push_back({node.string(), std::move(label)});
    }
    // Labels begin with the node path, and the order is textual: ttyUSB10 comes before ttyUSB2.
    std::vector<std::pair<std::string, SerialPort>> keyed;
    for (auto& p : out) keyed.emplace_back(text::to_lower(p.label), std::move(p));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.clear();
    for (auto& [key, port] : keyed)
        if (out.empty() || out.back().device != port.device) out.push_back(std::move(port));
    return out;
}

}  // namespace korvale::hamlib_daemons
