/*
 * Times country lookups over 100,000 generated callsigns, a bare hash probe of the same callsigns
 * for comparison, the survey of a log built from them, and the parsing of the embedded country
 * table. The first three benchmarks start from the same deterministic list, so their items per
 * second can be compared. Inputs and shared tables are prepared before the timed loops; only the
 * last benchmark parses the table inside its loop.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cty/callsign_country.hpp"
#include "cty/embedded.hpp"
#include "cty/survey.hpp"

namespace {

namespace cty = korvale::cty;
namespace model = korvale::model;

// 100,000 callsigns as a log holds them: common prefixes with area digits
// and suffixes, some portable (/P, /QRP), some in another area (/3), some
// abroad (DL/...), a few maritime mobiles and a few typing errors.
std::vector<std::string> generated_calls() {
    constexpr std::array<std::string_view, 24> prefixes{"SP", "SQ", "DL", "DK", "G",  "M",  "F",  "I",
                                                        "EA", "OK", "HA", "YO", "UA", "R",  "JA", "VK",
                                                        "K",  "W",  "N",  "VE", "PY", "LU", "ZS", "9A"};
    std::vector<std::string> calls;
    calls.reserve(100'000);
    // The fixed seed gives the same callsigns in every run and benchmark. The arithmetic below is
    // unsigned, so its overflow wraps modulo 2^32 as defined behaviour.
    std::uint32_t x = 12345;
    for (int i = 0; i < 100'000; ++i) {
        x = x * 1103515245u + 12345u;
        std::string call(prefixes[(x >> 8) % prefixes.size()]);
        call += static_cast<char>('0' + (x >> 4) % 10);
        // Two or three letters, by one bit of x. The largest shift is 14 + 5 * 2 = 24, still
        // within the 32 bits.
        for (int k = 0; k < 2 + static_cast<int>((x >> 12) % 2); ++k)
            call += static_cast<char>('A' + (x >> (14 + 5 * k)) % 26);
        // Cases 0 to 3 each change 5,000 of the 100,000 calls. Cases 4 and 5 narrow further: i = 4
        // gets /MM but i = 24 does not, which leaves 1,000 maritime mobiles and 500 calls with a
        // trailing dash.
        switch (i % 20) {
            case 0: call += "/P"; break;
            case 1: call += "/QRP"; break;
            case 2: call += "/3"; break;
            case 3: call = "DL/" + call; break;
            case 4:
                if (i % 100 == 4) call += "/MM";
                break;
            case 5:
                if (i % 200 == 5) call += "-";
                break;
            default: break;
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

void BM_EntityForCall100k(benchmark::State& state) {
    const std::vector<std::string> calls = generated_calls();
    cty::load_country_table();  // built once per process, not measured
    for (auto _ : state) {
        std::size_t placed = 0;
        for (const std::string& c : calls) placed += cty::cty_entity_for_call(c).has_value();
        benchmark::DoNotOptimize(placed);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(calls.size()));
}
BENCHMARK(BM_EntityForCall100k)->Unit(benchmark::kMillisecond);

// The floor beside it: one hash probe per callsign, as if every call were
// an exact entry of a prepared table.
void BM_HashProbeFloor100k(benchmark::State& state) {
    const std::vector<std::string> calls = generated_calls();
    // Holds the very strings probed below, repeated calls merged, so each probe is a hit.
    const std::unordered_set<std::string> table(calls.begin(), calls.end());
    for (auto _ : state) {
        std::size_t placed = 0;
        for (const std::string& c : calls) placed += table.contains(c);
        benchmark::DoNotOptimize(placed);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(calls.size()));
}
BENCHMARK(BM_HashProbeFloor100k)->Unit(benchmark::kMillisecond);

// The survey walk of a 100,000-contact log without country fields.
void BM_SurveyContacts100k(benchmark::State& state) {
    const std::vector<std::string> calls = generated_calls();
    std::vector<model::QsoView> views;
    views.reserve(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        model::Qso q;
        q.station_callsign = "SP5ABC";
        q.operator_ = "SP5ABC";
        q.call = calls[i];
        q.start_utc = "2024-05-01T10:00:00Z";
        q.band = "20m";
        q.mode = "CW";
        q.fields["NAME"] = "Jan";
        model::QsoView v;
        // Three bytes of the index keep the ids distinct, since two would repeat after 65,536
        // contacts. For i = 70,000 they are 0x70, 0x11 and 0x01.
        v.id.bytes[0] = static_cast<std::uint8_t>(i);
        v.id.bytes[1] = static_cast<std::uint8_t>(i >> 8);
        v.id.bytes[2] = static_cast<std::uint8_t>(i >> 16);
        // q is moved from here, so its fields must all be set before this line.
        v.variants.push_back(model::Variant{std::string(64, 'a'), {}, model::put_change(std::move(q))});
        views.push_back(std::move(v));
    }
    // Both loads come before the loop, so that the survey's time does not include them.
    cty::load_country_table();
    cty::load_dxcc_names();
    for (auto _ : state) {
        const cty::SurveyResult r = cty::survey_contacts(views);
        benchmark::DoNotOptimize(r.survey.completed);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(views.size()));
}
BENCHMARK(BM_SurveyContacts100k)->Unit(benchmark::kMillisecond);

// The first lookup's cost: parsing the embedded country table.
void BM_ParseCountryTable(benchmark::State& state) {
    for (auto _ : state) {
        // Calls the parser directly, because load_country_table would do the work only once per
        // process. The table is also destroyed within each iteration, so freeing it counts in the
        // time.
        const cty::CountryTable t = cty::parse_country_table(cty::embedded::country_table_text());
        benchmark::DoNotOptimize(t.longest_prefix);
    }
}
BENCHMARK(BM_ParseCountryTable)->Unit(benchmark::kMillisecond);

}  // namespace
