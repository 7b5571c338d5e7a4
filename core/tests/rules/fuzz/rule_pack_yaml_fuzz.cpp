// libFuzzer entry for the rule pack readings in the order a program file is
// read (signed envelope, generic value, bare pack): any input reads or fails
// with korvale::Error, and a pack that reads comes back the same from its
// own JSON text through both the YAML and the JSON reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/rule_pack_yaml.hpp"

using namespace korvale;

// GCC's comparison tracing also reports floating-point comparisons, which
// libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto envelope = rules::parse_signed_rule_pack_yaml(text);
        if (!(rules::parse_signed_rule_pack_yaml(json::to_pretty(envelope)) == envelope)) std::abort();
    } catch (const Error&) {
    }
    try {
        (void)yaml::has_text_key(rules::parse_yaml_value(text), "signature");
    } catch (const Error&) {
    }
    try {
        const rules::RulePack pack = rules::parse_rule_pack_yaml(text);
        const std::string again = json::to_compact(pack);
        if (!(rules::parse_rule_pack_yaml(again) == pack)) std::abort();
        if (!(rules::read_rule_pack_from_text(again) == pack)) std::abort();
    } catch (const Error&) {
    }
    return 0;
}
