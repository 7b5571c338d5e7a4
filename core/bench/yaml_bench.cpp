// The YAML reader on large and hostile documents: time, and the peak memory
// of a child process that builds the document and reads it (peak_kib),
// beside the peak after building it alone (input_kib).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/catalog.hpp"
#include "catalog/catalog_yaml.hpp"
#include "json/json.hpp"
#include "yaml/value.hpp"

namespace {

using namespace korvale;

// 250,000 entries, the most a catalog may hold (about 14 MiB).
std::string large_catalog() {
    std::string t = "format: zudererodi/1\nid: parks\nname: Parks\nprogram: POTA\nversion: 1\nentries:\n";
    t.reserve(15u << 20);
    for (int i = 0; i < 250000; ++i)
        t += "- code: US-" + std::to_string(i) + "\n  name: Park number " + std::to_string(i) + "\n  group: G" +
             std::to_string(i % 50) + "\n";
    return t;
}

std::string billion_laughs() {
    std::string t = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (char c = 'b'; c <= 'i'; ++c) {
        t += std::string(1, c) + ": &" + c + " [";
        for (int i = 0; i < 10; ++i) t += std::string(i ? ", *" : "*") + static_cast<char>(c - 1);
        t += "]\n";
    }
    return t;
}

// 8 MiB of text anchored once and 1.6 million aliases of it: far under the
// alias count limit, terabytes if each alias copied the text.
std::string catalog_alias_bomb() {
    std::string t = "format: f\nid: i\nname: n\nprogram: P\nversion: 1\nentries:\n- &e {code: a, name: ";
    t += std::string(8u << 20, 'x');
    t += "}\n";
    while (t.size() < (16u << 20) - 8) t += "- *e\n";
    return t;
}

std::string huge_scalar() { return "source: " + std::string(100u << 20, 'x') + "\n"; }

std::string deep_nesting() { return std::string(100000, '[') + std::string(100000, ']'); }

std::string million_keys() {
    std::string t;
    for (int i = 0; i < 1000000; ++i) t += "k" + std::to_string(i) + ": 1\n";
    return t;
}

std::string million_entry_keys() {
    std::string t = "format: f\nid: i\nname: n\nprogram: P\nversion: 1\nentries:\n- code: a\n";
    for (int i = 0; i < 1000000; ++i) t += "  k" + std::to_string(i) + ": 1\n";
    return t;
}

void read_catalog(const std::string& t) { (void)catalog::parse_catalog_yaml(t); }
// The generic reading takes program files, as its callers bound them.
void read_generic(const std::string& t) { (void)yaml::parse_yaml_value(t, yaml::program_limits); }
void read_generic_large(const std::string& t) { (void)yaml::parse_yaml_value(t, yaml::catalog_limits); }

long max_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Builds and reads in a child, so each case's peak is its own.
void peak_of(benchmark::State& state, std::string (*build)(), void (*read_text)(const std::string&)) {
    long input = 0, peak = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const std::string text = build();
            const long built = max_rss_kib();
            try {
                read_text(text);
            } catch (const Error&) {
            }
            (void)!write(fds[1], &built, sizeof built);
            _exit(0);
        }
        close(fds[1]);
        (void)!::read(fds[0], &input, sizeof input);
        close(fds[0]);
        int status = 0;
        rusage u{};
        wait4(pid, &status, 0, &u);
        peak = u.ru_maxrss;
    }
    state.counters["input_kib"] = static_cast<double>(input);
    state.counters["peak_kib"] = static_cast<double>(peak);
    state.counters["reader_kib"] = static_cast<double>(peak - input);
}

void BM_YamlPeakCatalog250k(benchmark::State& s) { peak_of(s, large_catalog, read_catalog); }
void BM_YamlPeakBillionLaughs(benchmark::State& s) { peak_of(s, billion_laughs, read_generic); }
void BM_YamlPeakCatalogAliasBomb(benchmark::State& s) { peak_of(s, catalog_alias_bomb, read_catalog); }
void BM_YamlPeakHugeScalar(benchmark::State& s) { peak_of(s, huge_scalar, read_generic_large); }
void BM_YamlPeakDeepNesting(benchmark::State& s) { peak_of(s, deep_nesting, read_generic_large); }
void BM_YamlPeakMillionKeysGeneric(benchmark::State& s) { peak_of(s, million_keys, read_generic); }
void BM_YamlPeakMillionKeysCatalogEntry(benchmark::State& s) { peak_of(s, million_entry_keys, read_catalog); }
// No caller reads 14 MB generically; the reading itself stays bounded.
void BM_YamlPeakMillionKeysGenericUnbounded(benchmark::State& s) { peak_of(s, million_keys, read_generic_large); }
BENCHMARK(BM_YamlPeakCatalog250k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlPeakBillionLaughs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlPeakCatalogAliasBomb)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlPeakHugeScalar)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlPeakDeepNesting)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlPeakMillionKeysGeneric)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlPeakMillionKeysCatalogEntry)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YamlPeakMillionKeysGenericUnbounded)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reading time of the largest catalog, beside the JSON kit reading the same
// catalog written as JSON.
void BM_YamlReadCatalog250k(benchmark::State& state) {
    const std::string text = large_catalog();
    for (auto _ : state) benchmark::DoNotOptimize(catalog::parse_catalog_yaml(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_JsonReadCatalog250k(benchmark::State& state) {
    const std::string text = json::to_compact(catalog::parse_catalog_yaml(large_catalog()));
    for (auto _ : state) benchmark::DoNotOptimize(catalog::read_catalog(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_YamlReadCatalog250k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonReadCatalog250k)->Unit(benchmark::kMillisecond);

}  // namespace
