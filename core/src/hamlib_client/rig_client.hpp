#pragma once
// What the program says to rigctld and how it reads the answers; the
// mapping of modes between the logbook's words and Hamlib's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hamlib_client/line_exchange.hpp"

namespace korvale::hamlib_client {

struct RigCapabilities {
    // Whether the dump has a "Targetable features:" line at all: Hamlib 4.5
    // prints none (only "Has targetable VFO:"), yet answers "+i" with the
    // transmit frequency.
    bool targetable_listed = false;
    bool targetable_freq = false;
    bool can_get_split_vfo = false;
    bool can_get_split_freq = false;
    bool has_vfo_a_b = false;
    bool has_main_sub = false;
    bool any() const noexcept {
        return targetable_freq || can_get_split_vfo || can_get_split_freq || has_vfo_a_b || has_main_sub;
    }
    bool operator==(const RigCapabilities&) const = default;
};

struct RigReading {
    std::string mode;  // as rigctld names it, trimmed
    std::uint64_t frequency_hz = 0;
    bool operator==(const RigReading&) const = default;
};

struct SplitReading {
    std::optional<bool> split;
    std::optional<std::uint64_t> split_tx_hz;
    bool operator==(const SplitReading&) const = default;
};

using ExtendedReply = std::vector<std::pair<std::string, std::string>>;

// rigctld started with --vfo (-o) takes the VFO as the first argument of
// every get and set and leaves a command without it unanswered; the
// commands here then name the current one, "currVFO".
inline constexpr std::string_view kCurrentVfo = "currVFO";
// What "\chk_vfo" answers: "1" (older daemons "CHKVFO 1") in VFO mode. Any
// other answer, a refusal included, is a plain daemon.
bool read_rigctld_vfo_mode(HamlibConnection& connection);
// The command with the VFO argument when the daemon needs one, then the
// command's own arguments.
std::string rig_command(std::string_view command, bool vfo_mode, std::string_view arguments = {});

RigReading read_rig_frequency_mode(HamlibConnection& connection, bool vfo_mode = false);
SplitReading read_rig_split(HamlibConnection& connection, const RigCapabilities& caps, std::uint64_t frequency_hz,
                            bool vfo_mode = false);
ExtendedReply rigctld_extended_query(HamlibConnection& connection, std::string_view command);
std::optional<std::uint64_t> rigctld_vfo_frequency(HamlibConnection& connection, std::string_view vfo);
// Confirmed by "RPRT 0"; unconfirmed when no answer came in time, which
// leaves the connection out of step.
Sent rigctld_set(HamlibConnection& connection, std::string_view command);

// A connection kept for polling, with what the radio can tell over it.
// A daemon that closed the connection after its dump is polled on a new
// one.
struct RigSession {
    HamlibConnection connection;
    RigCapabilities caps;
    bool vfo_mode = false;
};
RigSession open_rig_session(std::string_view host, std::uint16_t port);

// Each opens a connection of its own and closes it before returning.
std::string identify_rig(std::string_view host, std::uint16_t port);
RigReading test_rig_read(std::string_view host, std::uint16_t port);
// A frequency of 0 or none sends no frequency; no mode sends no mode. The
// send is told to sends, when given, for the rig worker polling that radio.
// Unconfirmed when either command was sent and not answered in time.
class RigSends;
Sent tune_rig(std::string_view host, std::uint16_t port, std::optional<std::uint64_t> frequency_hz,
              const std::optional<std::string>& hamlib_mode, RigSends* sends = nullptr);

std::optional<std::uint64_t> parse_rig_hz(std::string_view text);
std::optional<std::string> hamlib_mode_for(std::string_view mode, std::string_view submode,
                                           std::optional<std::uint64_t> frequency_hz);
// (mode, submode); the submode may be empty.
std::optional<std::pair<std::string, std::string>> logbook_mode_for(std::string_view hamlib_mode);

}  // namespace korvale::hamlib_client
