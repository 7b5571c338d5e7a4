#pragma once
// The inputs of the engine worked out once per pack and list of views, so
// that the several runs of one report (credited, any channel, worked, and
// the same per band) share them: the views sorted by id, each contact's
// validation, filter standing, scoring keys and multiplier values, the keys
// numbered so a run only marks numbers.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "programs/engine.hpp"

namespace korvale::programs::detail {

// How far a current contact gets through the pack's checks, in the order a
// run meets them.
enum class Standing : std::uint8_t {
    keyed,           // inside the filter, with scoring keys
    invalid,         // fails validation
    outside_dxcc,    // outside the DXCC filter
    bad_time,        // a time of the contact or the filter does not read
    outside_window,  // outside the time, band or mode filter
    no_key,          // inside, without a scoring key
};

// A stretch of one of the list's number arrays.
struct Slice {
    std::uint32_t at = 0, size = 0;
};

// Kept small: a report holds one per contact of the log. The view's id and
// conflict are copied in, so that the runs read this array alone and not
// the views scattered in memory.
struct PreparedContact {
    const model::QsoView* view = nullptr;
    const model::Qso* qso = nullptr;  // null: in conflict or without a current contact
    Uuid id;
    bool conflict = false;
    // Under the pack's credited channels and under any channel; asked only
    // of valid current contacts, and only when the pack credits confirmed
    // contacts and sources are given.
    bool credited = false, confirmed = false;
    Standing standing = Standing::keyed;
    std::uint32_t error = 0;  // in errors, for invalid and bad_time
    Slice keys, multipliers, entities;
    std::uint32_t required = 0;  // 1 + the index in required_positions; 0: no required call
    std::uint32_t band = 0;      // in band_names, for a current contact when asked for
};

struct PreparedList {
    std::vector<PreparedContact> contacts;  // ascending id
    std::vector<Error> errors;
    std::vector<std::uint32_t> numbers;                          // what the slices point into
    std::vector<std::vector<std::uint32_t>> required_positions;  // positions in required_calls per call
    std::string_view no_key;                                     // the reason for having no key
    std::uint32_t key_count = 0;
    std::uint32_t multiplier_count = 0;
    std::vector<std::string> entity_values;  // by number, when asked for
    std::vector<std::string> band_names;     // by number, when asked for

    std::span<const std::uint32_t> of(Slice s) const { return {numbers.data() + s.at, s.size}; }
    std::span<const std::uint32_t> required_of(const PreparedContact& c) const {
        if (c.required == 0) return {};
        return required_positions[c.required - 1];
    }
};

// What prepare_contacts works out beside the scoring inputs, in the same
// pass over the views while each is at hand.
struct PrepareExtras {
    std::optional<Field> entity;                   // numbers each keyed contact's values of it
    const ConfirmationSources* sources = nullptr;  // fills credited and confirmed
    std::string* input_digest = nullptr;           // receives views_digest of the views
    bool bands = false;                            // numbers each current contact's band
};

// Checks the pack's scoring and requirements and prepares the views. No
// error of a contact is thrown here: a run throws it when it reaches it.
PreparedList prepare_contacts(const RulePack& pack, std::span<const model::QsoView* const> sorted,
                              const PrepareExtras& extras = {});

// What a run needs to know per contact: whether it is confirmed.
struct RunOptions {
    bool confirmed_only = false;
    bool lists = true;  // fill included and excluded
};

// What a run tells of each position: left out, counted, or left out as a
// duplicate.
inline constexpr std::uint8_t kCounted = 1, kDuplicate = 2;

// One run over the prepared contacts at the given positions (ascending);
// confirmed(i) answers for position i. Fills everything but the digests and
// the engine.
template <class Confirmed>
Evaluation run_prepared(const RulePack& pack, const PreparedList& list, std::span<const std::uint32_t> positions,
                        const RunOptions& options, Confirmed&& confirmed, std::vector<std::uint8_t>& counted);

// One of several runs over the same positions: its pack, for which the list
// was prepared or which differs from that only in its filter's
// confirmation, and its options.
struct PreparedRun {
    const RulePack* pack = nullptr;
    RunOptions options;
};

// The runs made in one pass over the positions, each reading a contact
// while it is at hand; confirmed(r, i) answers for run r and position i.
// Gives what run_prepared gives for each, and throws what the runs made one
// after the other would throw first.
template <std::size_t N, class Confirmed>
std::array<Evaluation, N> run_prepared_each(const std::array<PreparedRun, N>& runs, const PreparedList& list,
                                            std::span<const std::uint32_t> positions, Confirmed&& confirmed,
                                            std::array<std::vector<std::uint8_t>, N>& counted);

// The views sorted by id, as pointers.
std::vector<const model::QsoView*> sorted_views(std::span<const model::QsoView> views);
std::vector<const model::QsoView*> sorted_views(std::span<const model::QsoView* const> views);

// SHA-256 of the canonical JSON of the array of the views, in the given order.
std::string views_digest(std::span<const model::QsoView* const> sorted);

void finish_evaluation(const RulePack& pack, Evaluation& e, std::uint64_t units, std::uint64_t multiplier,
                       const std::vector<bool>& calls_worked);

}  // namespace korvale::programs::detail

#include "programs/prepared_run.hpp"
