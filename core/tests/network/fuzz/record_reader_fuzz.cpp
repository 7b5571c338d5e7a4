// libFuzzer entry for the message-record reader over a fixed test key. The
// input is a list of pieces, each [kind][length, 2 bytes][bytes]: an even
// kind is sealed as one record with the session's key (so the fuzzer reaches
// the message checks behind the tag), an odd kind goes onto the wire raw.
// Reading messages must give texts within the limits or one korvale::Error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../support/memory_stream.hpp"
#include "network/frames.hpp"
#include "network/noise_session.hpp"

using namespace korvale;

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

namespace {
const std::uint8_t kKey[32] = {7,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                               16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    network::noise::CipherState sealer{ByteView(kKey, sizeof kKey)};
    Bytes wire;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t kind = data[at];
        const std::size_t length =
            std::min<std::size_t>((std::size_t{data[at + 1]} << 8) | data[at + 2], size - at - 3);
        const ByteView piece(data + at + 3, length);
        at += 3 + length;
        if (kind % 2 == 0) {
            // A small kind repeats its piece to reach the big lengths.
            Bytes plain;
            const std::size_t copies = kind < 16 ? 1 : (kind % 64) + 1;
            for (std::size_t i = 0; i < copies && plain.size() + piece.size() <= 60'001; ++i)
                plain.insert(plain.end(), piece.begin(), piece.end());
            Bytes sealed(4 + plain.size() + 16);
            const std::size_t n = sealer.encrypt({}, plain, sealed.data() + 4);
            network::put_frame_length(sealed.data(), n);
            wire.insert(wire.end(), sealed.begin(), sealed.begin() + 4 + static_cast<std::ptrdiff_t>(n));
        } else {
            wire.insert(wire.end(), piece.begin(), piece.end());
        }
    }
    network::NoiseSession session;
    session.transport.receive = network::noise::CipherState{ByteView(kKey, sizeof kKey)};
    session.stream = testing_support::stream_over(wire);
    session.deadline = session.clock->now_ns() + 3600 * network::kNanosPerSecond;
    session.deadline_limit = session.deadline;
    try {
        for (;;) {
            const std::string text = network::read_message_text(session);
            if (text.empty() || text.size() > network::kMaxMessageSize) std::abort();
        }
    } catch (const Error&) {
    }
    return 0;
}
