/*
 * Works out which contacts were the first to bring a new reference, DXCC entity, band, mode, grid,
 * zone or state. Each contact is reduced to one normalised set of inputs, which is compared with
 * what was worked so far and then added to it. A contact must be judged before it is noted, or it
 * would find itself already worked. The table builder therefore walks the contacts in time order
 * and does both steps for each.
 */
#include "handlers/marks.hpp"

#include <algorithm>
#include <cstdint>

#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/contact_keys.hpp"
#include "model/view.hpp"

namespace korvale::handlers {

namespace {

const std::string* field_of(const model::Qso& qso, const char* name) {
    const auto it = qso.fields.find(name);
    return it == qso.fields.end() ? nullptr : &it->second;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Upper-casing both halves makes references that differ only in ASCII case count as one.
template <class F>
void for_remote_reference_keys(const model::Qso& qso, F&& f) {
    for (const model::Reference& r : qso.references)
        if (r.side == model::Side::remote) f(KeyPair{text::ascii_upper(r.program), text::ascii_upper(r.code)});
}

}  // namespace

// Accepts WWFF itself or three to six ASCII letters and digits ending in FF, in either case:
// "SPFF" passes, "FF" is too short and "SP-FF" fails on the hyphen.
bool is_reference_program(std::string_view name) noexcept {
    if (text::ascii_iequals(name, "WWFF")) return true;
    if (name.size() < 3 || name.size() > 6) return false;
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return is_ascii_letter(c) || (c >= '0' && c <= '9');
    });
    // The length test above keeps size() - 2 from wrapping; substr would then throw inside a
    // noexcept function and end the program.
    return plain && text::ascii_iequals(name.substr(name.size() - 2), "FF");
}

// Two different names of the WWFF family also match, so "SPFF" and "DLFF" count as one program.
bool same_reference_program(std::string_view a, std::string_view b) noexcept {
    return text::ascii_iequals(a, b) || (is_reference_program(a) && is_reference_program(b));
}

std::optional<std::string> dxcc_of_contact(const model::Qso& qso) {
    return model::qso_dxcc(qso);
}

std::optional<std::string> cq_zone_of_contact(const model::Qso& qso) {
    return model::field_number_key(qso, "CQZ", 40);
}

// Keeps the first four characters, so " jo91ab" gives "JO91"; anything shorter after trimming
// gives none.
std::optional<std::string> grid_square_of_contact(const model::Qso& qso) {
    const std::string grid = text::ascii_upper(text::trim(qso.gridsquare));
    if (grid.size() < 4) return std::nullopt;
    // A fifth byte of the form 10xxxxxx continues a UTF-8 character, and cutting after four bytes
    // would split it.
    if (grid.size() > 4 && (static_cast<unsigned char>(grid[4]) & 0xC0) == 0x80) return std::nullopt;
    return grid.substr(0, 4);
}

// The field counts only under the three listed entities, because the same two letters can mean
// another region elsewhere. Only the shape is checked, not a list of states: "ca " becomes "CA",
// while "C1" gives none.
std::optional<std::string> us_state_of_contact(const model::Qso& qso) {
    const auto entity = dxcc_of_contact(qso);
    if (!entity || (*entity != "6" && *entity != "110" && *entity != "291")) return std::nullopt;
    const std::string* value = field_of(qso, "STATE");
    if (!value) return std::nullopt;
    std::string state = text::ascii_upper(text::trim(*value));
    if (state.size() != 2 || !is_ascii_letter(state[0]) || !is_ascii_letter(state[1])) return std::nullopt;
    return state;
}

namespace {

// Everything of one contact that the marks read, each key read once.
struct MarkInputs {
    std::vector<KeyPair> references;
    std::string band, mode;
    std::optional<std::string> dxcc, grid, zone, state;
    // same_mark_inputs relies on this comparison, so anything new that the marks read must become
    // a member here. The order of the references counts too.
    bool operator==(const MarkInputs&) const = default;
};

MarkInputs mark_inputs(const model::Qso& qso) {
    MarkInputs in{{}, text::ascii_lower(qso.band), text::ascii_upper(qso.mode), dxcc_of_contact(qso),
                  grid_square_of_contact(qso), cq_zone_of_contact(qso), us_state_of_contact(qso)};
    for_remote_reference_keys(qso, [&](KeyPair key) { in.references.push_back(std::move(key)); });
    return in;
}

// The band and mode pairs are stored before the entity or grid is moved into its own set; moving
// first could leave the pairs with an emptied string.
void note_inputs(WorkedSoFar& worked, MarkInputs in) {
    for (KeyPair& key : in.references) worked.references.insert(std::move(key));
    if (in.dxcc) {
        worked.dxcc_bands.emplace(*in.dxcc, in.band);
        worked.dxcc_modes.emplace(*in.dxcc, in.mode);
        worked.dxcc.insert(std::move(*in.dxcc));
    }
    if (in.grid) {
        worked.grid_bands.emplace(*in.grid, in.band);
        worked.grids.insert(std::move(*in.grid));
    }
    if (in.zone) worked.cq_zones.insert(std::move(*in.zone));
    if (in.state) worked.us_states.insert(std::move(*in.state));
}

// A new entity earns only its own mark; band and mode are looked at once the entity is known. With
// an entity worked on 20m CW, a contact on 40m CW earns the band mark alone, and a later one on
// 40m SSB the mode mark alone.
std::vector<std::string> marks_of(const WorkedSoFar& worked, const MarkInputs& in) {
    std::vector<std::string> marks;
    for (const KeyPair& key : in.references) {
        if (worked.references.contains(key)) continue;
        // The mark is the program's name, so two new references of one program in the same contact
        // give a single mark.
        if (std::find(marks.begin(), marks.end(), key.first) == marks.end()) marks.push_back(key.first);
    }
    if (in.dxcc) {
        if (!worked.dxcc.contains(*in.dxcc)) {
            marks.emplace_back(kMarkDxcc);
        } else {
            if (!in.band.empty() && !worked.dxcc_bands.contains({*in.dxcc, in.band})) marks.emplace_back(kMarkBand);
            if (!in.mode.empty() && !worked.dxcc_modes.contains({*in.dxcc, in.mode})) marks.emplace_back(kMarkMode);
        }
    }
    if (in.grid) {
        if (!worked.grids.contains(*in.grid)) {
            marks.emplace_back(kMarkGrid);
        } else if (model::is_vhf_band(in.band) && !worked.grid_bands.contains({*in.grid, in.band})) {
            marks.emplace_back(kMarkGridBand);
        }
    }
    if (in.zone && !worked.cq_zones.contains(*in.zone)) marks.emplace_back(kMarkZone);
    if (in.state && !worked.us_states.contains(*in.state)) marks.emplace_back(kMarkState);
    return marks;
}

}  // namespace

void note_worked(WorkedSoFar& worked, const model::Qso& qso) { note_inputs(worked, mark_inputs(qso)); }

std::vector<std::string> reference_band_marks(const WorkedSoFar& worked, const model::Qso& qso) {
    return marks_of(worked, mark_inputs(qso));
}

MarkIndex band_mark_table(std::span<const SharedView> contacts) {
    // Holds pointers into the caller's views, which must stay alive during the call. Views without
    // a current contact are left out and neither earn marks nor count as worked.
    std::vector<std::pair<const Uuid*, const model::Qso*>> current;
    current.reserve(contacts.size());
    for (const SharedView& view : contacts)
        if (const model::Qso* qso = model::current_qso(*view)) current.emplace_back(&view->id, qso);
    // Equal start times fall back to the id, so which contact gets the mark does not depend on the
    // order of the input.
    std::sort(current.begin(), current.end(), [](const auto& a, const auto& b) {
        if (const int c = a.second->start_utc.compare(b.second->start_utc); c != 0) return c < 0;
        return *a.first < *b.first;
    });
    MarkIndex index;
    for (const auto& [id, qso] : current) {
        MarkInputs in = mark_inputs(*qso);
        auto marks = marks_of(index.worked, in);
        if (!marks.empty()) index.marks.insert_or_assign(*id, std::move(marks));
        note_inputs(index.worked, std::move(in));
    }
    return index;
}

// The start time is compared as well, since moving a contact in time can change which one came
// first. Two views without a current contact are equal; one with and one without are not.
bool same_mark_inputs(const model::QsoView& before, const model::QsoView& after) {
    const model::Qso* a = model::current_qso(before);
    const model::Qso* b = model::current_qso(after);
    if (a == nullptr || b == nullptr) return a == b;
    return a->start_utc == b->start_utc && mark_inputs(*a) == mark_inputs(*b);
}

// With no holder in the cache, the table is built anew on each call.
std::shared_ptr<const MarkIndex> mark_index_of(const ContactCache& cache) {
    const auto build = [&] { return std::make_shared<const MarkIndex>(band_mark_table(*cache.contacts)); };
    return cache.marks ? cache.marks->get(build) : build();
}

}  // namespace korvale::handlers
