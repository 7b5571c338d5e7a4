/*
 * Judges unlogged contacts by comparing their scoring keys with two key sets built from the log
 * for each program. The public functions all lead to gains_of, which picks the active programs
 * that are not for activators, fetches the credit input once and calls gain_of for each candidate.
 * That takes a program's sets from the process-wide cache, or builds and stores them on a miss.
 * The state digest must describe the same log as the views passed in, since the cache is looked up
 * by digest and program alone.
 */
#include "programs/gains.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/text.hpp"
#include "programs/engine.hpp"
#include "programs/results.hpp"

namespace korvale::programs {

namespace {

using SharedKeySets = std::shared_ptr<const KeySets>;

// The key sets of the programs for one state of one log. The lock is held
// only to look up or store; a store that fails part way marks the cache
// poisoned, and from then on every caller computes its own.
class GainCache {
public:
    // Null means a miss: poisoned, another log state, or a program not stored yet. The returned
    // pointer shares ownership, so the sets stay alive for the caller even if another thread
    // replaces or clears them after the lock is released.
    SharedKeySets find(const std::string& state, const std::string& program) {
        std::lock_guard lock(mutex_);
        if (poisoned_ || state != state_) return nullptr;
        const auto it = sets_.find(program);
        return it == sets_.end() ? nullptr : it->second;
    }
    void store(const std::string& state, const std::string& program, SharedKeySets sets) {
        std::lock_guard lock(mutex_);
        if (poisoned_) return;
        try {
            // Only one log state is held. The old sets go before the new digest is assigned, so
            // sets from an earlier state are not found under the new one.
            if (state != state_) {
                sets_.clear();
                state_ = state;
            }
            sets_.insert_or_assign(program, std::move(sets));
        } catch (...) {
            poisoned_ = true;
        }
    }
    void clear() {
        std::lock_guard lock(mutex_);
        sets_.clear();
        state_.clear();
    }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    std::string state_;
    std::map<std::string, SharedKeySets> sets_;
};

GainCache& gain_cache() {
    static GainCache cache;
    return cache;
}

// Lifts only the confirmation and credit demands; the rest of the filter still applies. Callers
// pass true as the confirmed argument along with these rules.
RulePack relaxed(const RulePack& rules) {
    RulePack copy = rules;
    copy.filter.confirmed_only = false;
    copy.filter.credit.clear();
    return copy;
}

template <class View>
KeySets key_sets(const Program& program, std::span<const View> views, const ConfirmationSources& sources) {
    const RulePack loose = relaxed(program.rules);
    KeySets out;
    for (const View& shared : views) {
        const model::QsoView& view = model::view_of(shared);
        const model::Qso* qso = model::current_qso(view);
        if (!qso) continue;
        if (!program.station_callsign.empty() && qso->station_callsign != program.station_callsign) continue;
        if (!model::validate_qso(*qso)) continue;
        // A valid contact that passes the filter but lacks a confirmation the program demands adds
        // its keys here and not to counted. That difference is what gain_of later reports as
        // "wait".
        if (!rule_filter_reason(loose, *qso, true))
            for (ScoringKey& k : program_rule_inputs(loose, *qso, view.id)) out.worked.insert(std::move(k));
        const bool confirmed = contact_confirmed_for_rule(program.rules, view, *qso, sources);
        if (!rule_filter_reason(program.rules, *qso, confirmed) && (confirmed || !program.rules.filter.confirmed_only))
            for (ScoringKey& k : program_rule_inputs(program.rules, *qso, view.id)) out.counted.insert(std::move(k));
    }
    return out;
}

template <class View>
std::vector<GainItem> gain_of(std::span<const Program> programs, const std::string& state_digest,
                              std::span<const View> views, const ConfirmationSources& sources,
                              const model::Qso& candidate);

template <class View>
std::vector<std::vector<GainItem>> gains_of(store::Store& store, std::span<const View> views,
                                            std::span<const model::Qso> candidates, const CreditLookup& credit_of) {
    if (candidates.empty()) return {};
    std::vector<Program> programs;
    for (Program& p : load_logbook_programs(store))
        if (p.active && p.rules.role != rules::Role::activator) programs.push_back(std::move(p));
    // No program to judge them: each candidate's list is empty.
    if (programs.empty()) return std::vector<std::vector<GainItem>>(candidates.size());
    // Asked once for the whole batch, and only after both early returns, because working it out is
    // costly.
    const CreditRef credit = credit_of();
    std::vector<std::vector<GainItem>> out;
    for (const model::Qso& candidate : candidates)
        out.push_back(gain_of(std::span<const Program>(programs), credit.digest, views, *credit.sources, candidate));
    return out;
}

template <class View>
std::vector<std::vector<GainItem>> gains_from_store(store::Store& store, std::span<const View> views,
                                                    std::span<const model::Qso> candidates) {
    // Declared outside the lambda because CreditRef carries a bare pointer to the sources; they
    // must live until gains_of has finished with all candidates.
    std::optional<CreditInput> credit;
    return gains_of(store, views, candidates, [&] {
        credit = credit_input_digest(store);
        return CreditRef{&credit->sources, credit->digest};
    });
}

}  // namespace

std::vector<ActiveProgram> active_program_results(store::Store& store) {
    std::vector<ActiveProgram> out;
    for (Program& p : load_logbook_programs(store)) {
        if (!p.active) continue;
        // The report is read before p is moved into the result, as the lookup needs the program
        // intact.
        std::optional<Report> report = stored_report(store.connection, p);
        out.push_back({std::move(p), std::move(report)});
    }
    return out;
}

namespace {

template <class View>
std::vector<GainItem> gain_of(std::span<const Program> programs, const std::string& state_digest,
                              std::span<const View> views, const ConfirmationSources& sources,
                              const model::Qso& candidate) {
    if (!model::validate_qso(candidate)) return {};
    std::vector<GainItem> out;
    for (const Program& p : programs) {
        // The item goes in as "none" before any test, so each continue below leaves that answer
        // standing and the list keeps one item per program, in program order. An invalid candidate
        // gets an empty list instead.
        GainItem item{p.digest, p.station_callsign, "none"};
        out.push_back(item);
        if (!p.station_callsign.empty() && !text::ascii_iequals(p.station_callsign, candidate.station_callsign))
            continue;
        const RulePack loose = relaxed(p.rules);
        const auto keys = program_rule_inputs(loose, candidate, Uuid{});
        if (rule_filter_reason(loose, candidate, true) || keys.empty()) continue;
        // The callsign is part of the name because key_sets filters contacts by it: the same rules
        // used for two stations give different sets.
        const std::string name = p.digest + ":" + p.station_callsign;
        SharedKeySets sets = gain_cache().find(state_digest, name);
        if (!sets) {
            // Built without holding the cache lock, so two threads may do the same work at once
            // and the later store replaces the earlier. The local pointer serves this call whether
            // or not the store succeeds.
            sets = std::make_shared<const KeySets>(key_sets(p, views, sources));
            gain_cache().store(state_digest, name, sets);
        }
        std::string& gain = out.back().gain;
        // One unworked key is enough for "new", and a pack with no unique_by fields gives "new"
        // without consulting the sets. With candidate keys A and B, worked {A, B} and counted {A},
        // nothing is unworked but B is not counted, so the gain is "wait"; once counted holds B
        // too, it is "done".
        if (p.rules.scoring->unique_by.empty() ||
            std::any_of(keys.begin(), keys.end(), [&](const ScoringKey& k) { return !sets->worked.contains(k); }))
            gain = "new";
        else if (std::any_of(keys.begin(), keys.end(), [&](const ScoringKey& k) { return !sets->counted.contains(k); }))
            gain = "wait";
        else
            gain = "done";
    }
    return out;
}

}  // namespace

std::vector<std::vector<GainItem>> candidate_gains(store::Store& store, std::span<const model::QsoView> views,
                                                   std::span<const model::Qso> candidates) {
    return gains_from_store(store, views, candidates);
}
std::vector<std::vector<GainItem>> candidate_gains(store::Store& store, std::span<const model::SharedView> views,
                                                   std::span<const model::Qso> candidates, const CreditLookup& credit) {
    return gains_of(store, views, candidates, credit);
}

std::vector<GainItem> entry_gain(store::Store& store, std::span<const model::QsoView> views,
                                 const model::Qso& candidate) {
    auto lists = candidate_gains(store, views, std::span(&candidate, 1));
    return lists.empty() ? std::vector<GainItem>{} : std::move(lists.front());
}
std::vector<GainItem> entry_gain(store::Store& store, std::span<const model::SharedView> views,
                                 const model::Qso& candidate, const CreditLookup& credit) {
    auto lists = candidate_gains(store, views, std::span(&candidate, 1), credit);
    return lists.empty() ? std::vector<GainItem>{} : std::move(lists.front());
}

void clear_gain_cache() { gain_cache().clear(); }

}  // namespace korvale::programs
