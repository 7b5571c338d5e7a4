/*
 * Measures the throughput of SHA-256 and of UTF-8 validation on 1 MiB buffers, the validation once
 * on mixed text and once on pure ASCII. Each buffer is built before the timed loop, and its size
 * times the iterations gives the bytes per second.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "base/hash.hpp"
#include "base/text.hpp"

namespace {

constexpr std::size_t kMiB = 1 << 20;

// Mostly ASCII with Polish letters, Cyrillic and the odd emoji, as logbook
// notes and names look.
std::string mixed_text(std::size_t size) {
    const std::string piece = "SP9KDB 14.074 FT8 Zażółć gęślą jaźń; Москва 599 😀 JO91qr note ";
    std::string out;
    while (out.size() + piece.size() <= size) out += piece;
    // Only whole pieces are appended above, so no multi-byte character is cut at the end;
    // single-byte padding then brings the text to exactly the requested size.
    out.append(size - out.size(), 'x');
    return out;
}

void BM_Sha256_1MiB(benchmark::State& state) {
    const std::string data(kMiB, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(korvale::sha256(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Sha256_1MiB);

void BM_ValidateUtf8_Mixed_1MiB(benchmark::State& state) {
    const std::string data = mixed_text(kMiB);
    for (auto _ : state) benchmark::DoNotOptimize(korvale::text::validate_utf8(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ValidateUtf8_Mixed_1MiB);

void BM_ValidateUtf8_Ascii_1MiB(benchmark::State& state) {
    const std::string data(kMiB, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(korvale::text::validate_utf8(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ValidateUtf8_Ascii_1MiB);

}  // namespace
