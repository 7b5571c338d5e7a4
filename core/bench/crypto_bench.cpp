// Signing and checking records: every stored or received record passes
// through these, and a full event-set check runs them once per record.
#include <benchmark/benchmark.h>

#include "crypto/ed25519.hpp"
#include "crypto/envelope.hpp"
#include "crypto/records.hpp"

namespace {

using namespace korvale;
using namespace korvale::crypto;

constexpr std::string_view kSecret = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

Grant bench_grant() {
    Grant g;
    g.collection = new_uuid_v4();
    g.device.id = new_uuid_v4();
    g.device.name = "Shack laptop";
    g.device.signing_key = std::string(64, 'a');
    g.device.transport_key = std::string(64, 'b');
    return g;
}

void BM_SignEnvelope(benchmark::State& state) {
    const Grant grant = bench_grant();
    for (auto _ : state) benchmark::DoNotOptimize(sign_envelope(grant, kSecret, tag::grant));
}
BENCHMARK(BM_SignEnvelope);

void BM_VerifyEnvelope(benchmark::State& state) {
    const auto envelope = sign_envelope(bench_grant(), kSecret, tag::grant);
    for (auto _ : state) verify_envelope(envelope, envelope.signer, tag::grant);
}
BENCHMARK(BM_VerifyEnvelope);

// The share of our own checks (point decoding, small order) in a verification.
void BM_PointChecks(benchmark::State& state) {
    const auto key = parse_public_key(public_key_hex_from_secret(kSecret));
    for (auto _ : state) {
        benchmark::DoNotOptimize(point_decompresses(key));
        benchmark::DoNotOptimize(has_small_order(key));
    }
}
BENCHMARK(BM_PointChecks);

void BM_ReadSignedGrant(benchmark::State& state) {
    const std::string text = json::to_compact(sign_envelope(bench_grant(), kSecret, tag::grant));
    for (auto _ : state) benchmark::DoNotOptimize(json::from_text<Signed<Grant>>(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadSignedGrant);

}  // namespace
