/*
 * Draws pairing codes and runs the answering side of a pairing window on the state its session
 * keeps. take_code_attempt spends an attempt and hands out the code; once a device has proved that
 * code, await_pairing_answer registers it as pending, waits without the session's lock, then
 * closes the window and wipes the code. Each step checks the state again under the lock, since it
 * may change between calls.
 */
#include "pairing/window.hpp"

#include <sodium.h>

#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/sodium_init.hpp"

namespace korvale::pairing {

namespace {

constexpr std::int64_t kNanos = 1'000'000'000;
// How often a waiting session looks at the clock and the session's end.
constexpr std::chrono::milliseconds kAnswerSlice{50};

// With no code held nothing matches, so a proof made for a window since closed or given another
// code is refused.
bool same_code(const std::optional<std::string>& held, const SecretBytes& code) {
    return held && held->size() == code.size() && SecretBytes(as_bytes(*held)) == code;
}

}  // namespace

std::optional<std::string> pairing_code_from(std::uint32_t r) {
    const std::uint64_t product = static_cast<std::uint64_t>(r) * 100'000'000ULL;
    // Each code keeps exactly 32 draws. r = 0 to 31 give 00000000, 32 to 42 are rejected, and 43
    // gives 4,300,000,000, whose high half is 1: 00000001.
    if ((product & 0xffff'ffffULL) >= 3'200'000'000ULL) return std::nullopt;
    return fmt::format("{:08}", product >> 32);
}

std::string draw_pairing_code() {
    ensure_sodium();
    for (;;)
        if (auto code = pairing_code_from(randombytes_random())) return *code;
}

void wipe_code(std::optional<std::string>& code) noexcept {
    if (!code) return;
    secure_zero(code->data(), code->size());
    code.reset();
}

bool window_open(const PairingState& state, std::int64_t now_ns) {
    return state.pairing_deadline_ns && now_ns < *state.pairing_deadline_ns;
}

std::optional<SecretBytes> LogbookPairingHooks::take_code_attempt() {
    const MonotonicClock& clock = session_.monotonic_clock();
    bool taken = false;
    std::optional<SecretBytes> code;
    try {
        session_.with_pairing_state([&](PairingState& s) {
            if (!window_open(s, clock.now_ns()) || s.failed_pairing_attempts >= kPairingAttempts || s.pending_pairing)
                return;
            // Spent as the code is handed out, so a peer that breaks off midway has still used up
            // an attempt.
            ++s.failed_pairing_attempts;
            taken = true;
            if (s.pairing_code) code.emplace(as_bytes(*s.pairing_code));
        });
    } catch (const Error&) {
        return std::nullopt;
    }
    if (taken) session_.notify_changed();
    return code;
}

bool LogbookPairingHooks::await_pairing_answer(const PendingPairing& pending, const SecretBytes& code) {
    const MonotonicClock& clock = session_.monotonic_clock();
    auto reply = std::make_shared<PairingReply>();
    std::int64_t until = 0;
    try {
        bool waiting = false;
        session_.with_pairing_state([&](PairingState& s) {
            if (!window_open(s, clock.now_ns()) || s.pending_pairing || !same_code(s.pairing_code, code)) return;
            // The answer time replaces what was left of the window: a device that proves the code
            // with 5 seconds to go still gets the full 90.
            until = clock.now_ns() + kAnswerSeconds * kNanos;
            s.pairing_reply = reply;
            s.pending_pairing = pending;
            s.pairing_deadline_ns = until;
            waiting = true;
        });
        if (!waiting) return false;
    } catch (const Error&) {
        return false;
    }
    session_.notify_changed();

    std::optional<bool> answer;
    while (!answer && clock.now_ns() < until && !session_.closed()) answer = reply->wait_for(kAnswerSlice);
    reply->stop_listening();
    // The clock is read again because the last slice can end past the deadline; a yes that late
    // does not count.
    const bool in_time = answer && clock.now_ns() < until;

    bool admitted = false;
    try {
        session_.with_pairing_state([&](PairingState& s) {
            admitted = in_time && *answer && same_code(s.pairing_code, code);
            // The window closes after every confirmation, yes or no.
            s.pending_pairing.reset();
            s.pairing_reply.reset();
            s.pairing_deadline_ns.reset();
            wipe_code(s.pairing_code);
        });
    } catch (const Error&) {
        // The callback may have set this to true before the error came.
        admitted = false;
    }
    session_.notify_changed();
    return admitted;
}

}  // namespace korvale::pairing
