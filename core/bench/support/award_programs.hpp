#pragma once
// The award programs the benchmarks evaluate.
#include "rules/rule_pack.hpp"

namespace korvale::bench {

// The DXCC band slots of the rules fixtures: each entity on each of ten
// bands, confirmed by card or LoTW.
inline rules::RulePack dxcc_band_pack() {
    rules::RulePack pack;
    pack.format = "darered/3";
    pack.id = "dxcc-challenge";
    pack.name = "DXCC Challenge";
    pack.version = 1;
    pack.filter.confirmed_only = true;
    pack.filter.bands = {"160m", "80m", "40m", "30m", "20m", "17m", "15m", "12m", "10m", "6m"};
    pack.filter.start_utc = "1945-11-15T00:00:00Z";
    pack.filter.credit = {rules::Channel::card, rules::Channel::lotw};
    pack.scoring = rules::Scoring{1, {rules::Field::dxcc, rules::Field::band}, std::nullopt};
    pack.requirements = rules::Requirements{1000, {}, {}};
    return pack;
}

}  // namespace korvale::bench
