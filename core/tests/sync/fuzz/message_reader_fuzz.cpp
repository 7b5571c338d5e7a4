// libFuzzer entry for the sync message reader: any bytes must either read
// or fail with korvale::Error, and a message that reads must write back to
// a text that reads as the same message.
// Seeds: core/tests/sync/fuzz/corpus (one message of each kind); give a
// scratch folder first so that new inputs land there.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "sync/message.hpp"

using namespace korvale;

// GCC's comparison tracing also reports floating-point comparisons, which
// libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Deltas laid out as written are read from their bytes: the outcome
    // must be the general reader's.
    std::optional<sync::Message> general;
    std::string refusal;
    try {
        general = json::from_bytes<sync::Message>(ByteView(data, size));
    } catch (const Error& e) {
        refusal = e.full_text();
    }
    try {
        const sync::Message message = sync::deserialize_message(ByteView(data, size));
        if (!general || !(*general == message)) std::abort();
        const std::string text = sync::serialize_message(message);
        if (!(sync::deserialize_message(text) == message)) std::abort();
        if (sync::serialize_message(sync::deserialize_message(text)) != text) std::abort();
    } catch (const Error& e) {
        if (general || e.full_text() != refusal) std::abort();
    }
    return 0;
}
