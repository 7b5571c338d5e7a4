// libFuzzer entry for the sync message reader: any bytes must either read
// or fail with korvale::Error, and a message that reads must write back to
// a text that reads as the same message.
// Seeds: core/tests/sync/fuzz/corpus (one message of each kind); give a
// scratch folder first so that new inputs land there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sync/message.hpp"

using namespace korvale;

// GCC's comparison tracing also reports floating-point comparisons, which
// libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const sync::Message message = sync::deserialize_message(ByteView(data, size));
        const std::string text = sync::serialize_message(message);
        if (!(sync::deserialize_message(text) == message)) std::abort();
        if (sync::serialize_message(sync::deserialize_message(text)) != text) std::abort();
    } catch (const Error&) {
    }
    return 0;
}
