#pragma once
// What the programs make of a contact not logged yet, in records that name
// no rules: the entry's marks carry them in a header the request arms read,
// which the rules' records would weigh down.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.hpp"

namespace korvale::programs {

// An active program with its kept report (programs/gains.hpp).
struct ActiveProgram;

struct GainItem {
    std::string digest;
    std::string station;
    std::string gain;  // "none", "done", "wait", "new"
    bool operator==(const GainItem&) const = default;
};

constexpr auto json_record(json::type_t<GainItem>) {
    return json::record<GainItem>("GainItem", json::field("digest", &GainItem::digest),
                                  json::field("station", &GainItem::station), json::field("gain", &GainItem::gain));
}

// An own reference's way to its activation: the distinct contacts that
// count, and the minimum score of its activator program (none without one).
struct ActivationProgress {
    std::string program;
    std::string code;
    std::uint64_t count = 0;
    std::optional<std::uint64_t> target;
    bool operator==(const ActivationProgress&) const = default;
};

constexpr auto json_record(json::type_t<ActivationProgress>) {
    using R = ActivationProgress;
    return json::record<R>("ActivationProgress", json::field("program", &R::program), json::field("code", &R::code),
                           json::field("count", &R::count), json::field("target", &R::target));
}

}  // namespace korvale::programs
