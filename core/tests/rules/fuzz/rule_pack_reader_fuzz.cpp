// libFuzzer entry for the rule pack readers and checks. Any input must read
// as a rule pack or fail with one korvale::Error; a pack that reads must
// come back unchanged from every writer's text, through the text and the
// buffered-content readers, with one canonical text; the checks must give a
// message or nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "json/value.hpp"
#include "rules/checks.hpp"
#include "rules/rule_pack_json.hpp"

using namespace korvale;

extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}

namespace {
void require(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    rules::RulePack pack;
    try {
        pack = rules::read_rule_pack_from_bytes(input);
    } catch (const Error&) {
        return 0;
    }
    const std::string canonical = rules::json_value_canonical_bytes(pack);
    std::string compact;
    rules::write_rule_pack_json(compact, pack);
    const std::string texts[] = {canonical, compact, rules::write_rule_pack_pretty(pack),
                                 json::write_compact(rules::write_rule_pack_value(pack))};
    for (const auto& text : texts) {
        const auto back = rules::read_rule_pack_from_text(text);
        require(back == pack);
        require(rules::json_value_canonical_bytes(back) == canonical);
        require(rules::read_rule_pack_from_content(json::parse_buffered(text)) == pack);
    }
    (void)rules::rule_pack_problem(pack);
    return 0;
}
