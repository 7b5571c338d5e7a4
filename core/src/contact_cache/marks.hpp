#pragma once
// What would be new about a contact against the rest of the log: a country
// entity, a band or mode for a known entity, a grid square, a band for a
// known square (6 m and up), a CQ zone, a US state, or a reference of an
// award program. The index over a whole log tells, for each contact, what
// was new when it was made, in time order.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "contact_cache/contact_cache.hpp"
#include "model/qso.hpp"

namespace korvale::contact_cache {

// The keys of one contact; none when the value does not read. Case changes
// are ASCII only. Pinned by the ContactKeys tables of marks_test.cpp.
// DXCC: the trimmed field, an optional '+', digits; 1 to 999, written
// without leading zeros.
std::optional<std::string> dxcc_of_contact(const model::Qso& qso);
// CQZ: the same reading, 1 to 40.
std::optional<std::string> cq_zone_of_contact(const model::Qso& qso);
// The gridsquare trimmed and upper-cased, its first four bytes when they end
// a character.
std::optional<std::string> grid_square_of_contact(const model::Qso& qso);
// STATE trimmed and upper-cased when it is two letters A-Z, for entities 6,
// 110 and 291 only.
std::optional<std::string> us_state_of_contact(const model::Qso& qso);

// Whether a program name belongs to the WWFF family: "WWFF" in any case, or
// 3 to 6 ASCII letters and digits ending in "FF" in either case.
bool is_reference_program(std::string_view name) noexcept;

// Whether two reference programs count as one: equal ignoring ASCII case,
// or both of the WWFF family.
bool same_reference_program(std::string_view a, std::string_view b) noexcept;

// The mark texts besides the upper-cased program names of new references.
inline constexpr std::string_view kMarkDxcc = "DXCC", kMarkBand = "BAND", kMarkMode = "MODE", kMarkGrid = "GRID",
                                  kMarkGridBand = "GRID_BAND", kMarkZone = "STREFA", kMarkState = "STAN";

using KeyPair = std::pair<std::string, std::string>;

// The position, in the list an index was built over, of the first contact
// in time order to work a key; kNoHolder for keys noted from elsewhere.
using Holder = std::uint32_t;
inline constexpr Holder kNoHolder = std::numeric_limits<Holder>::max();

// What the contacts added so far have worked, each key with its first
// holder: knowing who was first lets an index take in a contact logged
// later without going through the whole log again.
struct WorkedSoFar {
    std::map<KeyPair, Holder> references;  // (program, code) of remote references, upper-cased
    std::map<std::string, Holder> dxcc;
    std::map<KeyPair, Holder> dxcc_bands;  // (entity, band lower-cased)
    std::map<KeyPair, Holder> dxcc_modes;  // (entity, mode upper-cased)
    std::map<std::string, Holder> grids;
    std::map<KeyPair, Holder> grid_bands;
    std::map<std::string, Holder> cq_zones;
    std::map<std::string, Holder> us_states;
    bool operator==(const WorkedSoFar&) const = default;
};

// Adds the contact's keys, held by kNoHolder where no one holds them yet
// (an empty band or mode is a key like any other).
void note_worked(WorkedSoFar& worked, const model::Qso& qso);

// The marks the contact earns against what was worked: new reference
// programs (each once), then DXCC or else BAND and MODE, GRID or else
// GRID_BAND, STREFA, STAN.
std::vector<std::string> reference_band_marks(const WorkedSoFar& worked, const model::Qso& qso);

struct MarkIndex {
    WorkedSoFar worked;                              // after every current contact
    std::map<Uuid, std::vector<std::string>> marks;  // contacts that earned any
};

// The current contacts taken by start time (bytes), then id: each one's
// marks against those before it.
MarkIndex band_mark_table(std::span<const SharedView> contacts);

// The index of contacts from base, the index of the same list (same
// positions, views added at the end) before the changes: base itself when
// no change reaches what the index reads; none when a change takes a key
// from its first holder, since only a full build finds the next one.
std::shared_ptr<const MarkIndex> extended_mark_index(const std::shared_ptr<const MarkIndex>& base,
                                                     std::span<const SharedView> contacts,
                                                     std::span<const MarkChange> changes);

// The index of one cache record's contacts, kept in the record: built by
// the first caller, the others wait for it and share it.
std::shared_ptr<const MarkIndex> mark_index_of(const ContactCache& cache);

// Whether the two forms of one view give band_mark_table the same input:
// both without a current contact, or both with contacts alike in start and
// in every key.
bool same_mark_inputs(const model::QsoView& before, const model::QsoView& after);

}  // namespace korvale::contact_cache
