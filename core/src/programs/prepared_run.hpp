/*
 * Makes N award runs in a single pass over a prepared contact list. Each run keeps its own marks
 * of the scoring keys and multiplier values it has met, while the contact at hand and the
 * completeness flag are common to all. A contact goes through the checks in a fixed order and ends
 * as counted, a duplicate, excluded with a reason, or the error that stops its run. After the
 * pass, errors are thrown and scores finished run by run. run_prepared is the case of a single
 * run.
 */
#pragma once
// The body of run_prepared (programs/prepared.hpp).
#include <algorithm>
#include <array>

#include "base/error.hpp"

namespace korvale::programs::detail {

template <std::size_t N, class Confirmed>
std::array<Evaluation, N> run_prepared_each(const std::array<PreparedRun, N>& runs, const PreparedList& list,
                                            std::span<const std::uint32_t> positions, Confirmed&& confirmed,
                                            std::array<std::vector<std::uint8_t>, N>& counted) {
    struct State {
        std::vector<std::uint8_t> seen, multiplier_seen;
        std::vector<bool> calls_worked;
        std::uint64_t units = 0, multiplier = 0;
        // The first error the run meets, where it would stop: thrown once
        // the runs before it have finished.
        const Error* error = nullptr;
    };
    std::array<Evaluation, N> out;
    std::array<State, N> state;
    for (std::size_t r = 0; r < N; ++r) {
        const RulePack& pack = *runs[r].pack;
        // The key, multiplier and required call numbers of the list index these arrays unchecked,
        // so the list must have been prepared for this pack or for one that differs only in its
        // filter's confirmation.
        state[r].seen.assign(list.key_count, 0);
        state[r].multiplier_seen.assign(list.multiplier_count, 0);
        state[r].calls_worked.assign(pack.requirements ? pack.requirements->required_calls.size() : 0, false);
        counted[r].assign(positions.size(), 0);
    }
    bool complete = true;
    for (std::size_t n = 0; n < positions.size(); ++n) {
        // The positions of one band lie apart in the list.
        if (n + 8 < positions.size()) __builtin_prefetch(&list.contacts[positions[n + 8]]);
        const PreparedContact& c = list.contacts[positions[n]];
        if (c.conflict) complete = false;
        for (std::size_t r = 0; r < N; ++r) {
            State& s = state[r];
            if (s.error) continue;
            const RunOptions& options = runs[r].options;
            Evaluation& e = out[r];
            const auto exclude = [&](std::string_view reason) {
                // Positions come in ascending id, so each one goes at the end.
                if (options.lists) e.excluded.set(c.id, reason);
            };
            if (!c.qso) {
                exclude(c.conflict ? reasons::conflict : reasons::deleted);
                continue;
            }
            // Comes before the question of confirmation, while the standings in the switch below
            // come after it: an unconfirmed contact with an unreadable time is merely excluded
            // from a run that wants confirmed contacts, but an invalid one stops that run.
            if (c.standing == Standing::invalid) {
                s.error = &list.errors[c.error];
                continue;
            }
            if (options.confirmed_only && !confirmed(r, positions[n])) {
                exclude(reasons::unconfirmed);
                continue;
            }
            switch (c.standing) {
                case Standing::outside_dxcc: exclude(reasons::outside_dxcc); continue;
                case Standing::bad_time: s.error = &list.errors[c.error]; continue;
                case Standing::outside_window: exclude(reasons::outside_window); continue;
                case Standing::no_key: exclude(list.no_key); continue;
                case Standing::invalid:
                case Standing::keyed: break;
            }
            bool fresh = false;
            // A contact can carry several keys and counts as soon as one of them is new. With keys
            // 3 and 5 and key 3 already seen it adds one unit; with both seen it adds none and is
            // a duplicate.
            for (const std::uint32_t k : list.of(c.keys))
                if (!s.seen[k]) {
                    s.seen[k] = 1;
                    ++s.units;
                    fresh = true;
                }
            if (!fresh) {
                counted[r][n] = kDuplicate;
                exclude(reasons::duplicate);
                continue;
            }
            counted[r][n] = kCounted;
            if (options.lists) e.included.push_back(c.id);
            // Only fresh contacts get this far, so a duplicate brings in neither a required call
            // nor a multiplier value.
            for (const std::uint32_t p : list.required_of(c)) s.calls_worked[p] = true;
            for (const std::uint32_t m : list.of(c.multipliers))
                if (!s.multiplier_seen[m]) {
                    s.multiplier_seen[m] = 1;
                    ++s.multiplier;
                }
        }
    }
    // In the order the runs would have been made one after the other.
    for (std::size_t r = 0; r < N; ++r) {
        if (state[r].error) throw *state[r].error;
        const RulePack& pack = *runs[r].pack;
        const bool has_multiplier = pack.scoring && pack.scoring->multiplier.has_value();
        out[r].complete = complete;
        finish_evaluation(pack, out[r], state[r].units, has_multiplier ? state[r].multiplier : 1,
                          state[r].calls_worked);
    }
    return out;
}

template <class Confirmed>
Evaluation run_prepared(const RulePack& pack, const PreparedList& list, std::span<const std::uint32_t> positions,
                        const RunOptions& options, Confirmed&& confirmed, std::vector<std::uint8_t>& counted) {
    // The caller's vector is lent to the array and handed back afterwards, which lets its storage
    // be reused. If the run throws, the caller is left with a moved-from vector.
    std::array<std::vector<std::uint8_t>, 1> marks{std::move(counted)};
    auto [e] = run_prepared_each<1>(
        {PreparedRun{&pack, options}}, list, positions, [&](std::size_t, std::uint32_t i) { return confirmed(i); },
        marks);
    counted = std::move(marks[0]);
    // A structured binding is not moved implicitly on return, so without std::move the evaluation
    // would be copied.
    return std::move(e);
}

}  // namespace korvale::programs::detail
