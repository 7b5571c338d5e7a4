// libFuzzer entry for the QSL file reader: any input must either read or
// fail with korvale::Error, and a file that reads must write back and read
// again to the same record. Random text seldom carries valid signatures, so
// each input is also written over a genuine file at an offset it chooses,
// which takes the reader through the signature, sender and repeat checks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../support/claim_samples.hpp"
#include "qsl_file/qsl_file.hpp"

using namespace korvale;

// GCC's comparison tracing also reports floating-point comparisons, which
// libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

namespace {

const std::string& genuine_file() {
    namespace s = testing_support::claims;
    static const std::string text = qsl_file::write_qsl_file(qsl_file::File{
        std::string(qsl_file::kFormat),
        {s::sample_envelope(s::numbered_claim(1)), s::sample_envelope(s::numbered_claim(2), s::kSecondDevice)}});
    return text;
}

void read_and_round_trip(std::string_view text) {
    try {
        const qsl_file::File file = qsl_file::read_qsl_file(text);
        if (!(qsl_file::read_qsl_file(qsl_file::write_qsl_file(file)) == file)) std::abort();
    } catch (const Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    read_and_round_trip(std::string_view(reinterpret_cast<const char*>(data), size));
    if (size >= 4) {
        std::uint32_t offset = 0;
        std::memcpy(&offset, data, 4);
        std::string text = genuine_file();
        const std::size_t at = offset % (text.size() + 1);
        text.replace(at, std::min(size - 4, text.size() - at), reinterpret_cast<const char*>(data + 4), size - 4);
        read_and_round_trip(text);
    }
    return 0;
}
