// Compiled, never run, by the build-failure tests of requests/module.cmake: a
// kind whose members have no field table must fail to build, naming the
// kind, and the same kind with its table must build, as must a kind without
// members, with an empty table or none.
#include <string>
#include <variant>

#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::requests::probe {

struct Ping {
    static constexpr KindFacts facts{"ping", Area::logbooks, Changes::nothing};
    bool operator==(const Ping&) const = default;
};

struct CountCalls {
    static constexpr KindFacts facts{"count_calls", Area::contacts, Changes::nothing};
    std::string call;
    bool operator==(const CountCalls&) const = default;
};
#ifdef KORVALE_PROBE_FIELD_TABLE
constexpr auto json_record(json::type_t<CountCalls>) {
    return json::struct_variant<CountCalls>("Request::CountCalls", json::field("call", &CountCalls::call));
}
#endif

// A kind without members may declare an empty table too.
struct Quiet {
    static constexpr KindFacts facts{"quiet", Area::logbooks, Changes::nothing};
    bool operator==(const Quiet&) const = default;
};
constexpr auto json_record(json::type_t<Quiet>) { return json::struct_variant<Quiet>("Request::Quiet"); }

using ProbeRequest = std::variant<Ping, Quiet, CountCalls>;
constexpr auto json_variants(json::type_t<ProbeRequest> form) { return kind_variants(form); }

ProbeRequest read_probe(std::string_view text) { return json::from_text<ProbeRequest>(text); }

}  // namespace korvale::requests::probe
