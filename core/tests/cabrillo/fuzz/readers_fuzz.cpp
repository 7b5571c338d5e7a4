// libFuzzer entry for the ADIF tokenizer and the Cabrillo reader: any input
// must either read or fail with korvale::Error, and the contacts that read
// must write back as ADIF and read again to the same contacts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "adif/tokenizer.hpp"
#include "adif/writer.hpp"
#include "cabrillo/reader.hpp"

using namespace korvale;

// GCC's comparison tracing also reports floating-point comparisons, which
// libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

namespace {

void written_reads_back(const adif::AdifRead& read) {
    const adif::AdifRead again = adif::parse_adif_text(adif::write_adif(read.contacts, "x"), "");
    if (again.contacts != read.contacts || !again.skipped.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        written_reads_back(adif::tokenize_adif(text, "SP5ABC", size % 2 == 0));
    } catch (const Error&) {
    }
    try {
        (void)cabrillo::detect_cabrillo(text);
        written_reads_back(cabrillo::read_cabrillo(text, "SP5ABC"));
    } catch (const Error&) {
    }
    return 0;
}
