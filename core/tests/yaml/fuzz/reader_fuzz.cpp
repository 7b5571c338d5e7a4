// libFuzzer entry for the reading frame: any input either reads or fails
// with korvale::Error, through the generic reading and a record reading.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../shapes.hpp"
#include "yaml/records.hpp"
#include "yaml/value.hpp"

using namespace korvale;

// GCC's comparison tracing also reports floating-point comparisons, which
// libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)yaml::parse_yaml_value(text);
    } catch (const Error&) {
    }
    try {
        (void)yaml::parse_document<yaml::shapes::Signed>(text, yaml::program_limits);
    } catch (const Error&) {
    }
    return 0;
}
