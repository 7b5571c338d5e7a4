// libFuzzer entry for the request readers: any bytes are either a request or
// a refusal with korvale::Error, through both readers, as an invocation's
// argument, as a field-mode request and as a base-map part; nothing else may
// escape and no sanitizer may report. A request that reads must read again
// to the same record from its own parsed value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "requests/basemap_part.hpp"
#include "requests/field.hpp"
#include "requests/request.hpp"

using namespace korvale;

// GCC's comparison tracing also reports floating-point comparisons, which
// libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    json::Value v;
    try {
        v = json::parse_value(as_bytes(text));
    } catch (const Error&) {
        return 0;
    }
    try {
        const requests::Request r = requests::request_from_value(v);
        if (!(requests::request_from_value(json::parse_value(json::write_compact(v))) == r)) std::abort();
    } catch (const Error&) {
    }
    try {
        json::Value args = json::Value::object();
        args.set("request", v);
        (void)requests::request_from_invoke(&args, "desktop_request");
    } catch (const Error&) {
    }
    try {
        (void)requests::request_from_invoke(&v, "mobile_request");
    } catch (const Error&) {
    }
    try {
        (void)requests::field::field_request_from_invoke(&v);
    } catch (const Error&) {
    }
    try {
        (void)json::from_value<requests::MapPart>(v);
    } catch (const Error&) {
    }
    return 0;
}
