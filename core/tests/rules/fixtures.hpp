#pragma once
// The hand-written rule packs in fixtures/: programs of the kinds operators
// chase, each small and each accepted by the checks.
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "rules/rule_pack.hpp"
#include "rules/rule_pack_json.hpp"
#include "support/paths.hpp"

namespace korvale::rules::testing {

// The seed of the key the signed packs of the tests are made with.
inline constexpr std::string_view kAuthor = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

inline std::string fixture_path(const std::string& name) {
    return testing_support::test_dir().string() + "/fixtures/" + name + ".json";
}

inline std::string fixture_text(const std::string& name) { return files::read_capped(fixture_path(name), 1 << 16); }

inline RulePack load_fixture(const std::string& name) { return read_rule_pack_from_text(fixture_text(name)); }

inline std::vector<std::string> fixture_names() {
    return {"dxcc_mixed",   "dxcc_band_slots", "us_states",      "cq_zones",
            "wpx_prefixes", "pota_hunter",     "pota_activator", "contest_zones"};
}

}  // namespace korvale::rules::testing
