#pragma once
// The body of run_prepared (programs/prepared.hpp).
#include <algorithm>

#include "base/error.hpp"

namespace korvale::programs::detail {

template <class Confirmed>
Evaluation run_prepared(const RulePack& pack, const PreparedList& list, std::span<const std::uint32_t> positions,
                        const RunOptions& options, Confirmed&& confirmed, std::vector<std::uint8_t>& counted) {
    Evaluation e;
    std::vector<std::uint8_t> seen(list.key_count, 0);
    std::vector<std::uint8_t> multiplier_seen(list.multiplier_count, 0);
    std::uint64_t units = 0, multiplier = 0;
    const std::size_t required = pack.requirements ? pack.requirements->required_calls.size() : 0;
    std::vector<bool> calls_worked(required, false);
    counted.assign(positions.size(), 0);
    const auto exclude = [&](const PreparedContact& c, std::string_view reason) {
        // Positions come in ascending id, so each one goes at the end.
        if (options.lists) e.excluded.emplace_hint(e.excluded.end(), c.id, std::string(reason));
    };
    for (std::size_t n = 0; n < positions.size(); ++n) {
        const PreparedContact& c = list.contacts[positions[n]];
        if (c.conflict) e.complete = false;
        if (!c.qso) {
            exclude(c, c.conflict ? reasons::conflict : reasons::deleted);
            continue;
        }
        if (c.standing == Standing::invalid) throw list.errors[c.error];
        if (options.confirmed_only && !confirmed(positions[n])) {
            exclude(c, reasons::unconfirmed);
            continue;
        }
        switch (c.standing) {
            case Standing::outside_dxcc: exclude(c, reasons::outside_dxcc); continue;
            case Standing::bad_time: throw list.errors[c.error];
            case Standing::outside_window: exclude(c, reasons::outside_window); continue;
            case Standing::no_key: exclude(c, list.no_key); continue;
            case Standing::invalid:
            case Standing::keyed: break;
        }
        bool fresh = false;
        for (const std::uint32_t k : list.of(c.keys))
            if (!seen[k]) {
                seen[k] = 1;
                ++units;
                fresh = true;
            }
        if (!fresh) {
            counted[n] = kDuplicate;
            exclude(c, reasons::duplicate);
            continue;
        }
        counted[n] = kCounted;
        if (options.lists) e.included.push_back(c.id);
        for (const std::uint32_t r : list.required_of(c)) calls_worked[r] = true;
        for (const std::uint32_t m : list.of(c.multipliers))
            if (!multiplier_seen[m]) {
                multiplier_seen[m] = 1;
                ++multiplier;
            }
    }
    const bool has_multiplier = pack.scoring && pack.scoring->multiplier.has_value();
    finish_evaluation(pack, e, units, has_multiplier ? multiplier : 1, calls_worked);
    return e;
}

}  // namespace korvale::programs::detail
