/*
 * Copies the pairing part of the connection state into a plain value, with code, address and time
 * left out once the window has closed.
 */
#include "handlers/sync/pairing/pairing_status.hpp"

namespace korvale::handlers {

namespace {

constexpr std::uint32_t kPairingAttempts = 5;

}  // namespace

PairingStatus pairing_status(const session::ConnectionState& state, std::int64_t now_ns) {
    PairingStatus out;
    const bool open = state.pairing_deadline_ns && now_ns < *state.pairing_deadline_ns;
    if (open) {
        out.code = state.pairing_code;
        if (state.p2p_address) out.addresses.push_back(*state.p2p_address);
        // Whole seconds, rounded down: 1.9 s left shows as 1.
        out.open_seconds = (*state.pairing_deadline_ns - now_ns) / 1'000'000'000;
    }
    // The subtraction is unsigned, so six failures would wrap around without the clamp to 0.
    out.attempts_remaining = static_cast<std::uint8_t>(
        state.failed_pairing_attempts >= kPairingAttempts ? 0 : kPairingAttempts - state.failed_pairing_attempts);
    out.pending = state.pending_pairing;
    out.asking = state.asking;
    out.failed = state.pairing_failure;
    return out;
}

}  // namespace korvale::handlers
