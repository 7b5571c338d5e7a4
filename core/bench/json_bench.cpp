// Reading and writing 100,000 contact-sized records: the kit beside
// nlohmann::json doing the same work (text to struct, struct to text).
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/json.hpp"

namespace {

using namespace korvale;

// Nested in BenchQso::references, so a contact's JSON can hold an array of objects, not just flat
// strings.
struct BenchRef {
    std::string program;
    std::string code;
};
// The keys here must match those in from_json below: texts() is written through this mapping and
// BM_NlohmannRead100k reads the same text.
constexpr auto json_record(json::type_t<BenchRef>) {
    return json::record<BenchRef>("Reference", json::field("program", &BenchRef::program),
                                  json::field("code", &BenchRef::code));
}

struct BenchQso {
    std::string station_callsign, call, op, start_utc;
    std::optional<std::string> end_utc;
    std::string band, mode, submode;
    std::optional<std::uint64_t> frequency_hz;
    std::string rst_sent, rst_rcvd, gridsquare, my_gridsquare;
    std::vector<BenchRef> references;
    std::string comment;
    std::map<std::string, std::string> fields;
};
// Keys listed with field are the ones the nlohmann reader fetches with at(); those listed with
// defaulted go through opt or dflt there. Change both sides together, or the two benchmarks stop
// doing the same work. The member is op because operator is a C++ keyword; the key keeps the full
// word.
constexpr auto json_record(json::type_t<BenchQso>) {
    using Q = BenchQso;
    return json::record<Q>("Qso", json::field("station_callsign", &Q::station_callsign), json::field("call", &Q::call),
                           json::field("operator", &Q::op), json::field("start_utc", &Q::start_utc),
                           json::defaulted("end_utc", &Q::end_utc), json::field("band", &Q::band),
                           json::field("mode", &Q::mode), json::defaulted("submode", &Q::submode),
                           json::defaulted("frequency_hz", &Q::frequency_hz), json::defaulted("rst_sent", &Q::rst_sent),
                           json::defaulted("rst_rcvd", &Q::rst_rcvd), json::defaulted("gridsquare", &Q::gridsquare),
                           json::defaulted("my_gridsquare", &Q::my_gridsquare),
                           json::defaulted("references", &Q::references), json::defaulted("comment", &Q::comment),
                           json::defaulted("fields", &Q::fields));
}

// nlohmann's side of the same record.
void to_json(nlohmann::ordered_json& j, const BenchRef& r) { j = {{"program", r.program}, {"code", r.code}}; }
// at() throws when the key is missing, and get_to() throws when the value is not a string.
void from_json(const nlohmann::json& j, BenchRef& r) {
    j.at("program").get_to(r.program);
    j.at("code").get_to(r.code);
}
// Takes ordered_json, which keeps keys in insertion order; plain nlohmann::json would sort them.
void to_json(nlohmann::ordered_json& j, const BenchQso& q) {
    // The optionals are wrapped in ordered_json so that both branches of the conditional share a
    // type. An empty one becomes null and its key stays in the object.
    j = nlohmann::ordered_json{{"station_callsign", q.station_callsign},
                               {"call", q.call},
                               {"operator", q.op},
                               {"start_utc", q.start_utc},
                               {"end_utc", q.end_utc ? nlohmann::ordered_json(*q.end_utc) : nullptr},
                               {"band", q.band},
                               {"mode", q.mode},
                               {"submode", q.submode},
                               {"frequency_hz", q.frequency_hz ? nlohmann::ordered_json(*q.frequency_hz) : nullptr},
                               {"rst_sent", q.rst_sent},
                               {"rst_rcvd", q.rst_rcvd},
                               {"gridsquare", q.gridsquare},
                               {"my_gridsquare", q.my_gridsquare},
                               {"references", q.references},
                               {"comment", q.comment},
                               {"fields", q.fields}};
}
// A missing key and a null both leave out as it was. The null test must come before get<T>(),
// which would throw on null for a string or a number.
template <class T>
void opt(const nlohmann::json& j, const char* key, std::optional<T>& out) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null()) out = it->get<T>();
}
// Tolerates a missing key but not null: get_to() on null throws for the strings, vector and map
// read here.
template <class T>
void dflt(const nlohmann::json& j, const char* key, T& out) {
    auto it = j.find(key);
    if (it != j.end()) it->get_to(out);
}
// get<BenchQso>() starts from a default-constructed record, so whatever opt and dflt leave alone
// stays empty.
void from_json(const nlohmann::json& j, BenchQso& q) {
    j.at("station_callsign").get_to(q.station_callsign);
    j.at("call").get_to(q.call);
    j.at("operator").get_to(q.op);
    j.at("start_utc").get_to(q.start_utc);
    opt(j, "end_utc", q.end_utc);
    j.at("band").get_to(q.band);
    j.at("mode").get_to(q.mode);
    dflt(j, "submode", q.submode);
    opt(j, "frequency_hz", q.frequency_hz);
    dflt(j, "rst_sent", q.rst_sent);
    dflt(j, "rst_rcvd", q.rst_rcvd);
    dflt(j, "gridsquare", q.gridsquare);
    dflt(j, "my_gridsquare", q.my_gridsquare);
    // Array elements are converted through the BenchRef overload of from_json.
    dflt(j, "references", q.references);
    dflt(j, "comment", q.comment);
    dflt(j, "fields", q.fields);
}

// Sizes both inputs and scales SetItemsProcessed, so the reported rate stays per record.
constexpr int kRecords = 100'000;

// Depends on i alone, so texts() and records() hold the same contacts. For i = 12 the call is
// DL2XY12, the start day 04, the mode FT8 and the frequency 14074012; end_utc and QSL_VIA are set,
// while references and comment stay empty.
BenchQso make_qso(int i) {
    BenchQso q;
    q.station_callsign = "SP1ABC";
    // The two remainders repeat together after 9,770 records, so calls are not unique across the
    // set.
    q.call = "DL" + std::to_string(i % 10) + "XY" + std::to_string(i % 977);
    q.op = "SP1ABC";
    // 1 + i % 9 stays within 1 to 9, so the literal 0 before it gives a two-digit day.
    q.start_utc = "2024-05-0" + std::to_string(1 + i % 9) + "T12:34:56Z";
    if (i % 3 == 0) q.end_utc = "2024-05-01T12:40:00Z";
    q.band = "20m";
    q.mode = i % 2 ? "SSB" : "FT8";
    q.frequency_hz = 14074000 + static_cast<std::uint64_t>(i % 3000);
    q.rst_sent = "59";
    q.rst_rcvd = "57";
    q.gridsquare = "JO94";
    q.my_gridsquare = "JO82";
    if (i % 5 == 0) q.references.push_back({"pota", "SP-0123"});
    // Every seventh comment contains quotes, which makes the writers escape and the readers
    // unescape.
    q.comment = i % 7 ? "" : "tnx \"fer\" QSO";
    if (i % 4 == 0) q.fields["QSL_VIA"] = "bureau";
    return q;
}

// Built once, on the first call, and shared by the three read benchmarks. They call it ahead of
// their timed loop, so generating the text is not measured.
const std::vector<std::string>& texts() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v;
        v.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) v.push_back(json::to_compact(make_qso(i)));
        return v;
    }();
    return t;
}

// The write benchmarks' input, kept as structs and likewise built once outside the timed loop.
const std::vector<BenchQso>& records() {
    static const std::vector<BenchQso> r = [] {
        std::vector<BenchQso> v;
        v.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) v.push_back(make_qso(i));
        return v;
    }();
    return r;
}

void BM_JsonRead100k(benchmark::State& state) {
    const auto& in = texts();
    for (auto _ : state) {
        // Summing a length from every parsed record and passing the sum to DoNotOptimize keeps the
        // compiler from discarding the reads.
        std::size_t calls = 0;
        for (const auto& t : in) calls += json::from_text<BenchQso>(t).call.size();
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
// One iteration is the whole batch, so 50 ms shown means 500 ns per record.
BENCHMARK(BM_JsonRead100k)->Unit(benchmark::kMillisecond);

void BM_NlohmannRead100k(benchmark::State& state) {
    const auto& in = texts();
    for (auto _ : state) {
        std::size_t calls = 0;
        // Two stages: parse() builds a full document tree, then get() copies it into the struct.
        for (const auto& t : in) calls += nlohmann::json::parse(t).get<BenchQso>().call.size();
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NlohmannRead100k)->Unit(benchmark::kMillisecond);

void BM_JsonWrite100k(benchmark::State& state) {
    const auto& in = records();
    std::string out;
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (const auto& q : in) {
            // Emptying the string per record makes size() count that record alone, while the
            // buffer is reused.
            out.clear();
            json::write_compact(out, q);
            bytes += out.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_JsonWrite100k)->Unit(benchmark::kMillisecond);

void BM_NlohmannWrite100k(benchmark::State& state) {
    const auto& in = records();
    for (auto _ : state) {
        std::size_t bytes = 0;
        // Builds a tree per record and dumps it to a new string; dump() without arguments writes
        // no indentation.
        for (const auto& q : in) bytes += nlohmann::ordered_json(q).dump().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_NlohmannWrite100k)->Unit(benchmark::kMillisecond);

// The buffered path of tagged messages: parse whole, then read the record.
void BM_JsonBufferedRead100k(benchmark::State& state) {
    const auto& in = texts();
    for (auto _ : state) {
        std::size_t calls = 0;
        for (const auto& t : in) calls += json::from_buffered<BenchQso>(json::parse_buffered(t)).call.size();
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_JsonBufferedRead100k)->Unit(benchmark::kMillisecond);

}  // namespace
