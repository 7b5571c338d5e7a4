// libFuzzer entry for the frame reader: any byte stream gives frames of 1 to
// 65,535 bytes that add up to what was read, then one korvale::Error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../support/memory_stream.hpp"
#include "network/frames.hpp"

using namespace korvale;

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto stream = testing_support::stream_over(ByteView(data, size));
    std::size_t consumed = 0;
    try {
        for (;;) {
            const Bytes frame = network::read_handshake_frame(*stream);
            if (frame.empty() || frame.size() > network::kMaxFrame) std::abort();
            if (!std::equal(frame.begin(), frame.end(), data + consumed + 4)) std::abort();
            consumed += 4 + frame.size();
        }
    } catch (const Error&) {
    }
    if (consumed > size) std::abort();
    return 0;
}
