// libFuzzer entry for the text and byte readers: any input must either read
// or fail with korvale::Error, and what reads must write back and read again
// to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../shapes.hpp"
#include "json/json.hpp"

using namespace korvale;

// GCC's comparison tracing also reports floating-point comparisons, which
// libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const json::Value v = json::parse_buffered(as_bytes(text));
        const json::Value again = json::parse_buffered(json::write_compact(v));
        if (!(again == v)) std::abort();
        (void)json::parse_value(text);
    } catch (const Error&) {
    }
    try {
        const auto all = json::from_bytes<json::shapes::All>(text);
        if (json::to_compact(json::from_text<json::shapes::All>(json::to_compact(all))) != json::to_compact(all))
            std::abort();
    } catch (const Error&) {
    }
    const auto each = [&](auto read) {
        try {
            read();
        } catch (const Error&) {
        }
    };
    each([&] { (void)json::from_text<json::shapes::Cmd>(text); });
    each([&] { (void)json::from_text<json::shapes::Change>(text); });
    each([&] { (void)json::from_text<json::shapes::Open>(text); });
    each([&] { (void)json::from_value<json::shapes::Cmd>(json::parse_value(text)); });
    each([&] { (void)json::from_buffered<json::shapes::Change>(json::parse_buffered(text)); });
    return 0;
}
