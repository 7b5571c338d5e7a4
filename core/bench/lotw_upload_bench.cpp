// The LoTW upload file of 100,000 contacts of one station callsign beside
// its floor: the same records' bytes appended to one string, made before.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "adif/support/generated_contacts.hpp"
#include "lotw/upload.hpp"

namespace {

namespace lotw = korvale::lotw;

constexpr std::size_t kContacts = 100'000;

const std::vector<lotw::WaitingContact>& waiting() {
    static const std::vector<lotw::WaitingContact> all = [] {
        std::vector<lotw::WaitingContact> out;
        for (korvale::model::Qso& q :
             korvale::adif::testing::ContactGenerator(20240501, {.long_texts = false}).log(kContacts))
            out.push_back({korvale::new_uuid_v4(), {}, std::move(q)});
        return out;
    }();
    return all;
}

void BM_LotwUploadFile100k(benchmark::State& state) {
    const auto& contacts = waiting();  // generated outside the timing
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string file = lotw::lotw_upload_file(contacts);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LotwUploadFile100k)->Unit(benchmark::kMillisecond);

// The floor: one append per record of text already written.
void BM_LotwUploadFileFloor100k(benchmark::State& state) {
    const std::string header = lotw::lotw_upload_file({});
    std::vector<std::string> records;
    for (const auto& c : waiting()) records.push_back(lotw::lotw_upload_file({c}).substr(header.size()));
    for (auto _ : state) {
        std::string file = header;
        for (const std::string& r : records) file += r;
        benchmark::DoNotOptimize(file.data());
    }
}
BENCHMARK(BM_LotwUploadFileFloor100k)->Unit(benchmark::kMillisecond);

}  // namespace
