// libFuzzer entry for the ADIF tokenizer and the Cabrillo reader: any input
// must either read or fail with korvale::Error, and the contacts that read
// must write back as ADIF and read again (see written_reads_back).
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

// What reads always writes and reads back as valid contacts, and after that
// first pass the contacts stay as they are. The first pass itself may change
// a contact: an extra SIG field gives way to a reference that takes the SIG
// pair, and reference programs read from odd field names ("POTA\n_REF")
// come back trimmed.
void written_reads_back(const adif::AdifRead& read) {
    const adif::AdifRead once = adif::parse_adif_text(adif::write_adif(read.contacts, "x"), "");
    if (once.contacts.size() != read.contacts.size() || !once.skipped.empty()) std::abort();
    const adif::AdifRead twice = adif::parse_adif_text(adif::write_adif(once.contacts, "x"), "");
    if (twice.contacts != once.contacts || !twice.skipped.empty()) std::abort();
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
