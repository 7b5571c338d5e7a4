/*
 * Checks a radio's launch settings in a fixed order, model, port, speed, and returns the message
 * of the first check that fails.
 */
#include "model/launch.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "model/messages.hpp"

namespace korvale::model {

std::expected<void, Error> validate_radio_launch(const Launch& launch) {
    static constexpr std::array<std::uint32_t, 11> kSpeeds{0,    300,   600,   1200,  2400,  4800,
                                                           9600, 19200, 38400, 57600, 115200};
    if (launch.model == 0) return std::unexpected(Error(choose_model_message()));
    const std::string_view device = text::trim(launch.device);
    // The length limit counts bytes after trimming, so surrounding blanks neither count nor make a
    // port.
    if (device.empty() || device.size() > 256 || device.front() == '-' || !text::free_of_controls(device))
        return std::unexpected(Error(choose_port_message()));
    // Speed 0 is in the list, so leaving it to the daemon passes.
    if (std::find(kSpeeds.begin(), kSpeeds.end(), launch.speed) == kSpeeds.end())
        return std::unexpected(Error(unknown_speed_message()));
    return {};
}

}  // namespace korvale::model
