// Writing and reading a log of 100,000 generated contacts as ADIF, and the
// national-code-page decoding of the same file. With --log the reading reads
// the named file's own text (its first 100,000 records), as the program that
// wrote it laid it out, and the writing writes its contacts. The tokenizing alone has a
// rival: adif-parser-ts on the same file under node (make bench-adif, goal:
// ours at least 3x as fast).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "adif/import_text.hpp"
#include "adif/tokenizer.hpp"
#include "adif/writer.hpp"
#include "support/real_log.hpp"

namespace {

using korvale::model::Qso;
namespace adif = korvale::adif;

const std::vector<Qso>& log_of_100k() {
    static const std::vector<Qso> log = korvale::bench::operators_log(100'000);
    return log;
}

// The generated log as the writer writes it, or the named file's own text
// (its first 100,000 records), as the program that wrote it laid it out.
const std::string& file_of_100k() {
    static const std::string file = korvale::bench::named_log_file().empty()
                                        ? adif::write_adif(log_of_100k(), "20240501 123456")
                                        : std::string(korvale::bench::first_records(
                                              adif::read_import_text(korvale::bench::named_log_file(), ""), 100'000));
    return file;
}

// The contacts the file holds: the log written, or those the named file's
// text gives, read once beforehand.
std::size_t contacts_in_file() {
    static const std::size_t n = korvale::bench::named_log_file().empty()
                                     ? log_of_100k().size()
                                     : adif::parse_adif_text(file_of_100k(), "").contacts.size();
    return n;
}

void BM_WriteAdif100k(benchmark::State& state) {
    const auto& log = log_of_100k();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = adif::write_adif(log, "20240501 123456");
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_WriteAdif100k)->Unit(benchmark::kMillisecond);

// Tokenizing, record conversion and the contact check of every record.
void BM_ReadAdif100k(benchmark::State& state) {
    const std::string& file = file_of_100k();
    const std::size_t contacts = contacts_in_file();  // read outside the timing
    for (auto _ : state) {
        const adif::AdifRead read = adif::parse_adif_text(file, "");
        if (read.contacts.size() != contacts) state.SkipWithError("contacts lost in the round trip");
        benchmark::DoNotOptimize(read.contacts.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(contacts));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_ReadAdif100k)->Unit(benchmark::kMillisecond);

// The tokenizing alone: every record's fields as views, no contacts made.
// With KORVALE_ADIF_FILE set, the file is also written there first, for the
// rival to read the same bytes.
void BM_TokenizeAdif100k(benchmark::State& state) {
    const std::string& file = file_of_100k();
    if (const char* path = std::getenv("KORVALE_ADIF_FILE")) {
        std::ofstream out(path, std::ios::binary);
        out << file;
        if (!out.flush()) state.SkipWithError("cannot write KORVALE_ADIF_FILE");
    }
    std::size_t fields = 0, records = 0;
    for (auto _ : state) {
        fields = 0;
        records = adif::read_adif_fields(file, [&](std::size_t, std::span<const adif::Field> record) {
                      fields += record.size();
                  }).records;
        benchmark::DoNotOptimize(fields);
    }
    if (records < contacts_in_file()) state.SkipWithError("records lost");
    state.counters["fields"] = static_cast<double>(fields);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_TokenizeAdif100k)->Unit(benchmark::kMillisecond);

// The same log in windows-1250: the check for undefined bytes and the ICU
// conversion, without the reading.
void BM_DecodeWindows1250(benchmark::State& state) {
    static const std::string bytes = [] {
        std::string s = file_of_100k();
        for (char& c : s)
            if (static_cast<unsigned char>(c) >= 0x80) c = '\xB3';  // "ł"
        return s;
    }();
    for (auto _ : state) {
        const std::string text = adif::decode_national_text(bytes, "windows-1250");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeWindows1250)->Unit(benchmark::kMillisecond);

}  // namespace
