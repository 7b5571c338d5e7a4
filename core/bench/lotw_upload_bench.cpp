// The LoTW upload file of 100,000 contacts of one station callsign beside
// its floor: the same contact values read and written as the same bytes,
// without the writer's checks and lookups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "adif/writer.hpp"
#include "lotw/upload.hpp"
#include "support/real_log.hpp"

namespace {

namespace lotw = korvale::lotw;

constexpr std::size_t kContacts = 100'000;

const std::vector<lotw::WaitingContact>& waiting() {
    static const std::vector<lotw::WaitingContact> all = [] {
        std::vector<lotw::WaitingContact> out;
        for (korvale::model::Qso& q : korvale::bench::operators_log(kContacts))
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

// The floor, the file's stored work: each contact's call, start, band,
// modes and frequency read and written as tagged fields into one buffer
// sized before, the optional fields found before the timing and the start
// cut at fixed places. It checks that it writes the writer's bytes.
char* floor_field(char* p, std::string_view name, std::string_view value) {
    if (value.empty()) return p;
    *p++ = '<';
    p = std::copy(name.begin(), name.end(), p);
    *p++ = ':';
    p = std::to_chars(p, p + 20, value.size()).ptr;
    *p++ = '>';
    return std::copy(value.begin(), value.end(), p);
}

void BM_LotwUploadFileFloor100k(benchmark::State& state) {
    const auto& contacts = waiting();
    const std::string header = lotw::lotw_upload_file({});
    std::vector<std::vector<std::pair<std::string_view, const std::string*>>> optional(contacts.size());
    std::size_t size = header.size();
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const korvale::model::Qso& q = contacts[i].qso;
        for (std::string_view name : {"PROP_MODE", "SAT_NAME", "BAND_RX"})
            if (const auto it = q.fields.find(name); it != q.fields.end()) {
                optional[i].emplace_back(name, &it->second);
                size += 24 + name.size() + it->second.size();
            }
        size += 200 + q.call.size() + q.band.size() + q.mode.size() + q.submode.size();
    }
    std::string file;
    for (auto _ : state) {
        file.clear();
        file.reserve(size);
        file.resize_and_overwrite(size, [&](char* base, std::size_t) {
            char* p = std::copy(header.begin(), header.end(), base);
            for (std::size_t i = 0; i < contacts.size(); ++i) {
                const korvale::model::Qso& q = contacts[i].qso;
                p = floor_field(p, "CALL", q.call);
                const char* s = q.start_utc.data();
                p = std::copy_n("<QSO_DATE:8>", 12, p);
                p = std::copy_n(s, 4, p);
                p = std::copy_n(s + 5, 2, p);
                p = std::copy_n(s + 8, 2, p);
                p = std::copy_n("<TIME_ON:6>", 11, p);
                p = std::copy_n(s + 11, 2, p);
                p = std::copy_n(s + 14, 2, p);
                p = std::copy_n(s + 17, 2, p);
                p = floor_field(p, "BAND", q.band);
                p = floor_field(p, "MODE", q.mode);
                p = floor_field(p, "SUBMODE", q.submode);
                if (q.frequency_hz) {
                    std::array<char, korvale::adif::kFreqMhzRoom> freq;
                    p = floor_field(p, "FREQ", korvale::adif::adif_freq_mhz(*q.frequency_hz, freq));
                }
                for (const auto& [name, value] : optional[i]) p = floor_field(p, name, *value);
                p = std::copy_n("<EOR>\n", 6, p);
            }
            return static_cast<std::size_t>(p - base);
        });
        benchmark::DoNotOptimize(file.data());
    }
    if (file != lotw::lotw_upload_file(contacts)) state.SkipWithError("the floor's bytes differ from the file's");
    std::string().swap(file);
}
BENCHMARK(BM_LotwUploadFileFloor100k)->Unit(benchmark::kMillisecond);

}  // namespace
