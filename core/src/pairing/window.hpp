#pragma once
// The pairing window of a logbook as its answering sessions reach it: the
// eight-digit code, five attempts a window, and the one device that waits
// for the operator's answer. The state lives in the session (a PairingSite);
// its lock is held only for short checks, never while waiting.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/monotonic.hpp"
#include "base/secret.hpp"
#include "pairing/state.hpp"

namespace korvale::pairing {

inline constexpr std::int64_t kWindowSeconds = 600;
inline constexpr std::uint32_t kPairingAttempts = 5;
inline constexpr std::int64_t kAnswerSeconds = 90;

class PairingHooks {
public:
    virtual ~PairingHooks() = default;
    // Whether the operator admits a device that asks without a code.
    virtual bool approve_pair_request(const PendingPairing& pending) = 0;
    // The code to try, once an attempt of the open window is taken.
    virtual std::optional<SecretBytes> take_code_attempt() = 0;
    // Whether the operator admitted the device that proved `code`.
    virtual bool await_pairing_answer(const PendingPairing& pending, const SecretBytes& code) = 0;
};

// For connections another logbook handed over: no window to try codes on.
class NoPairingHooks final : public PairingHooks {
public:
    bool approve_pair_request(const PendingPairing&) override { return false; }
    std::optional<SecretBytes> take_code_attempt() override { return std::nullopt; }
    bool await_pairing_answer(const PendingPairing&, const SecretBytes&) override { return false; }
};

// The logbook's own window, on its session's pairing state and clock. A
// poisoned state gives no code and no admission.
class LogbookPairingHooks final : public PairingHooks {
public:
    explicit LogbookPairingHooks(PairingSite& session) : session_(session) {}
    bool approve_pair_request(const PendingPairing&) override { return false; }
    std::optional<SecretBytes> take_code_attempt() override;
    bool await_pairing_answer(const PendingPairing& pending, const SecretBytes& code) override;

private:
    PairingSite& session_;
};

// The code a 32-bit draw gives: none for the draws that would bias the
// code (the low half of r × 100,000,000 at 3,200,000,000 or more).
std::optional<std::string> pairing_code_from(std::uint32_t r);
// Eight uniform digits, leading zeros kept.
std::string draw_pairing_code();

// Overwrites the code's bytes before dropping it.
void wipe_code(std::optional<std::string>& code) noexcept;

// The window is open while its deadline lies ahead.
bool window_open(const PairingState& state, std::int64_t now_ns);

}  // namespace korvale::pairing
