#include "contact_cache/marks.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>

#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/contact_keys.hpp"
#include "model/view.hpp"
#include "store/parallel.hpp"

namespace korvale::contact_cache {

namespace {

const std::string* field_of(const model::Qso& qso, const char* name) {
    const auto it = qso.fields.find(name);
    return it == qso.fields.end() ? nullptr : &it->second;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

template <class F>
void for_remote_reference_keys(const model::Qso& qso, F&& f) {
    for (const model::Reference& r : qso.references)
        if (r.side == model::Side::remote) f(KeyPair{text::ascii_upper(r.program), text::ascii_upper(r.code)});
}

}  // namespace

bool is_reference_program(std::string_view name) noexcept { return model::is_reference_program(name); }

bool same_reference_program(std::string_view a, std::string_view b) noexcept {
    return text::ascii_iequals(a, b) || (is_reference_program(a) && is_reference_program(b));
}

std::optional<std::string> dxcc_of_contact(const model::Qso& qso) { return model::qso_dxcc(qso); }

std::optional<std::string> cq_zone_of_contact(const model::Qso& qso) { return model::field_number_key(qso, "CQZ", 40); }

std::optional<std::string> grid_square_of_contact(const model::Qso& qso) {
    const std::string grid = text::ascii_upper(text::trim(qso.gridsquare));
    if (grid.size() < 4) return std::nullopt;
    if (grid.size() > 4 && (static_cast<unsigned char>(grid[4]) & 0xC0) == 0x80) return std::nullopt;
    return grid.substr(0, 4);
}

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
    bool operator==(const MarkInputs&) const = default;
};

MarkInputs mark_inputs(const model::Qso& qso) {
    MarkInputs in{{},
                  text::ascii_lower(qso.band),
                  text::ascii_upper(qso.mode),
                  dxcc_of_contact(qso),
                  grid_square_of_contact(qso),
                  cq_zone_of_contact(qso),
                  us_state_of_contact(qso)};
    for_remote_reference_keys(qso, [&](KeyPair key) { in.references.push_back(std::move(key)); });
    return in;
}

// Calls f(member, key) with each key of the contact and the member of
// WorkedSoFar that keeps it.
template <class F>
void for_each_key(const MarkInputs& in, F&& f) {
    for (const KeyPair& key : in.references) f(&WorkedSoFar::references, key);
    if (in.dxcc) {
        f(&WorkedSoFar::dxcc, *in.dxcc);
        f(&WorkedSoFar::dxcc_bands, KeyPair{*in.dxcc, in.band});
        f(&WorkedSoFar::dxcc_modes, KeyPair{*in.dxcc, in.mode});
    }
    if (in.grid) {
        f(&WorkedSoFar::grids, *in.grid);
        f(&WorkedSoFar::grid_bands, KeyPair{*in.grid, in.band});
    }
    if (in.zone) f(&WorkedSoFar::cq_zones, *in.zone);
    if (in.state) f(&WorkedSoFar::us_states, *in.state);
}

// Each key of the contact noted, with `holder` as its first holder where it
// has none; claim(held) decides about a key held already.
template <class Claim>
void note_inputs(WorkedSoFar& worked, const MarkInputs& in, Holder holder, Claim&& claim) {
    for_each_key(in, [&](auto member, const auto& key) {
        const auto [it, added] = (worked.*member).try_emplace(key, holder);
        if (!added) claim(it->second);
    });
}

void note_inputs(WorkedSoFar& worked, const MarkInputs& in, Holder holder) {
    note_inputs(worked, in, holder, [](Holder&) {});
}

// The marks of a contact; seen(map, key) tells whether the key was worked
// before it.
template <class Seen>
std::vector<std::string> marks_of(const WorkedSoFar& worked, const MarkInputs& in, Seen&& seen) {
    std::vector<std::string> marks;
    for (const KeyPair& key : in.references) {
        if (seen(worked.references, key)) continue;
        if (std::find(marks.begin(), marks.end(), key.first) == marks.end()) marks.push_back(key.first);
    }
    if (in.dxcc) {
        if (!seen(worked.dxcc, *in.dxcc)) {
            marks.emplace_back(kMarkDxcc);
        } else {
            if (!in.band.empty() && !seen(worked.dxcc_bands, KeyPair{*in.dxcc, in.band})) marks.emplace_back(kMarkBand);
            if (!in.mode.empty() && !seen(worked.dxcc_modes, KeyPair{*in.dxcc, in.mode})) marks.emplace_back(kMarkMode);
        }
    }
    if (in.grid) {
        if (!seen(worked.grids, *in.grid)) {
            marks.emplace_back(kMarkGrid);
        } else if (model::is_vhf_band(in.band) && !seen(worked.grid_bands, KeyPair{*in.grid, in.band})) {
            marks.emplace_back(kMarkGridBand);
        }
    }
    if (in.zone && !seen(worked.cq_zones, *in.zone)) marks.emplace_back(kMarkZone);
    if (in.state && !seen(worked.us_states, *in.state)) marks.emplace_back(kMarkState);
    return marks;
}

std::vector<std::string> marks_before(const WorkedSoFar& worked, const MarkInputs& in) {
    return marks_of(worked, in, [](const auto& map, const auto& key) { return map.contains(key); });
}

// The marks of the contact at `holder` once every contact is noted: a key
// was worked before it unless it holds the key itself.
std::vector<std::string> marks_as_holder(const WorkedSoFar& worked, const MarkInputs& in, Holder holder) {
    return marks_of(worked, in, [&](const auto& map, const auto& key) {
        const auto it = map.find(key);
        return it != map.end() && it->second != holder;
    });
}

// Whether the contact at `at` is still the first holder of every key it
// holds once its form `before` is taken out and `after` (none: no current
// contact) put in.
bool keeps_what_it_holds(const WorkedSoFar& worked, const model::Qso& before, const model::Qso* after, Holder at) {
    WorkedSoFar own;
    if (after != nullptr && after->start_utc <= before.start_utc) note_inputs(own, mark_inputs(*after), at);
    bool kept = true;
    for_each_key(mark_inputs(before), [&](auto member, const auto& key) {
        const auto it = (worked.*member).find(key);
        if (it != (worked.*member).end() && it->second == at && !(own.*member).contains(key)) kept = false;
    });
    return kept;
}

// marks_before and then note_inputs with `holder`, in one lookup per key:
// a key the noting adds is one not worked before. Kept to the same rules
// as those two (BandMarkTable checks every contact against them); `Worked`
// holds maps with try_emplace, the whole build's hashed ones.
template <class Worked>
std::vector<std::string> noted_marks(Worked& worked, const MarkInputs& in, Holder holder) {
    const auto added = [&](auto& map, auto key) { return map.try_emplace(std::move(key), holder).second; };
    std::vector<std::string> marks;
    for (const KeyPair& key : in.references)
        if (added(worked.references, key) && std::find(marks.begin(), marks.end(), key.first) == marks.end())
            marks.push_back(key.first);
    if (in.dxcc) {
        const bool entity = added(worked.dxcc, *in.dxcc);
        const bool band = added(worked.dxcc_bands, KeyPair{*in.dxcc, in.band});
        const bool mode = added(worked.dxcc_modes, KeyPair{*in.dxcc, in.mode});
        if (entity) {
            marks.emplace_back(kMarkDxcc);
        } else {
            if (!in.band.empty() && band) marks.emplace_back(kMarkBand);
            if (!in.mode.empty() && mode) marks.emplace_back(kMarkMode);
        }
    }
    if (in.grid) {
        const bool grid = added(worked.grids, *in.grid);
        const bool grid_band = added(worked.grid_bands, KeyPair{*in.grid, in.band});
        if (grid) {
            marks.emplace_back(kMarkGrid);
        } else if (model::is_vhf_band(in.band) && grid_band) {
            marks.emplace_back(kMarkGridBand);
        }
    }
    if (in.zone && added(worked.cq_zones, *in.zone)) marks.emplace_back(kMarkZone);
    if (in.state && added(worked.us_states, *in.state)) marks.emplace_back(kMarkState);
    return marks;
}

bool earlier(const model::Qso& a, const Uuid& a_id, const model::Qso& b, const Uuid& b_id) {
    if (const int c = a.start_utc.compare(b.start_utc); c != 0) return c < 0;
    return a_id < b_id;
}

}  // namespace

void note_worked(WorkedSoFar& worked, const model::Qso& qso) { note_inputs(worked, mark_inputs(qso), kNoHolder); }

std::vector<std::string> reference_band_marks(const WorkedSoFar& worked, const model::Qso& qso) {
    return marks_before(worked, mark_inputs(qso));
}

namespace {

struct KeyHash {
    std::size_t operator()(const std::string& key) const noexcept { return std::hash<std::string>{}(key); }
    std::size_t operator()(const KeyPair& key) const noexcept {
        return (*this)(key.first) * 0x9E3779B97F4A7C15ULL ^ (*this)(key.second);
    }
};
template <class Key>
using HashedKeys = std::unordered_map<Key, Holder, KeyHash>;

// The members of WorkedSoFar while a whole log is taken in: a pass over
// every contact looks up each of its keys, and a hash finds a key in one
// step where the ordered map compares texts down its depth.
struct HashedWorked {
    HashedKeys<KeyPair> references;
    HashedKeys<std::string> dxcc;
    HashedKeys<KeyPair> dxcc_bands, dxcc_modes;
    HashedKeys<std::string> grids;
    HashedKeys<KeyPair> grid_bands;
    HashedKeys<std::string> cq_zones, us_states;
};

template <class Key>
std::map<Key, Holder> ordered(HashedKeys<Key>&& keys) {
    std::vector<std::pair<Key, Holder>> sorted;
    sorted.reserve(keys.size());
    while (!keys.empty()) {
        auto node = keys.extract(keys.begin());
        sorted.emplace_back(std::move(node.key()), node.mapped());
    }
    std::sort(sorted.begin(), sorted.end());
    std::map<Key, Holder> out;
    for (auto& [key, holder] : sorted) out.emplace_hint(out.end(), std::move(key), holder);
    return out;
}

WorkedSoFar ordered(HashedWorked&& worked) {
    return {ordered(std::move(worked.references)), ordered(std::move(worked.dxcc)),
            ordered(std::move(worked.dxcc_bands)), ordered(std::move(worked.dxcc_modes)),
            ordered(std::move(worked.grids)),      ordered(std::move(worked.grid_bands)),
            ordered(std::move(worked.cq_zones)),   ordered(std::move(worked.us_states))};
}

}  // namespace

MarkIndex band_mark_table(std::span<const SharedView> contacts) {
    std::vector<std::pair<Holder, const model::Qso*>> current;
    current.reserve(contacts.size());
    for (std::size_t i = 0; i < contacts.size(); ++i)
        if (const model::Qso* qso = model::current_qso(*contacts[i])) current.emplace_back(static_cast<Holder>(i), qso);
    std::sort(current.begin(), current.end(), [&](const auto& a, const auto& b) {
        return earlier(*a.second, contacts[a.first]->id, *b.second, contacts[b.first]->id);
    });
    // Reading a contact's keys is its own affair and the larger part of the
    // work; only the pass in time order that follows has to be one thread.
    const std::vector<MarkInputs> inputs = store::parallel_chunks<std::pair<Holder, const model::Qso*>, MarkInputs>(
        current, [](const auto& c) { return mark_inputs(*c.second); }, nullptr, store::Parallelism{});
    HashedWorked worked;
    std::vector<std::pair<Uuid, std::vector<std::string>>> earned;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const Holder at = current[i].first;
        auto marks = noted_marks(worked, inputs[i], at);
        if (!marks.empty()) earned.emplace_back(contacts[at]->id, std::move(marks));
    }
    MarkIndex index;
    index.worked = ordered(std::move(worked));
    // In id order; of one id listed twice, the later in time order stands.
    std::stable_sort(earned.begin(), earned.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, marks] : earned) {
        if (!index.marks.empty() && std::prev(index.marks.end())->first == id)
            std::prev(index.marks.end())->second = std::move(marks);
        else
            index.marks.emplace_hint(index.marks.end(), id, std::move(marks));
    }
    return index;
}

std::shared_ptr<const MarkIndex> extended_mark_index(const std::shared_ptr<const MarkIndex>& base,
                                                     std::span<const SharedView> contacts,
                                                     std::span<const MarkChange> changes) {
    std::vector<const MarkChange*> touching;
    for (const MarkChange& c : changes)
        if (!c.before || !same_mark_inputs(*c.before, *contacts[c.position])) touching.push_back(&c);
    if (touching.empty()) return base;

    auto index = std::make_shared<MarkIndex>(*base);
    for (const MarkChange* c : touching) {
        const model::Qso* before = c->before ? model::current_qso(*c->before) : nullptr;
        if (before == nullptr) continue;
        const model::Qso* after = model::current_qso(*contacts[c->position]);
        if (!keeps_what_it_holds(index->worked, *before, after, static_cast<Holder>(c->position))) return nullptr;
        index->marks.erase(c->before->id);
    }
    std::set<Holder> again;  // contacts whose marks may differ now
    for (const MarkChange* c : touching) {
        const model::Qso* qso = model::current_qso(*contacts[c->position]);
        if (qso == nullptr) continue;
        const Holder at = static_cast<Holder>(c->position);
        const Uuid& id = contacts[at]->id;
        note_inputs(index->worked, mark_inputs(*qso), at, [&](Holder& held) {
            if (held == at) return;
            const model::Qso* holder = model::current_qso(*contacts[held]);
            if (holder != nullptr && !earlier(*qso, id, *holder, contacts[held]->id)) return;
            again.insert(held);
            held = at;
        });
        again.insert(at);
    }
    for (const Holder at : again) {
        const model::Qso* qso = model::current_qso(*contacts[at]);
        if (qso == nullptr) continue;
        auto marks = marks_as_holder(index->worked, mark_inputs(*qso), at);
        if (marks.empty()) {
            index->marks.erase(contacts[at]->id);
        } else {
            index->marks.insert_or_assign(contacts[at]->id, std::move(marks));
        }
    }
    return index;
}

bool same_mark_inputs(const model::QsoView& before, const model::QsoView& after) {
    const model::Qso* a = model::current_qso(before);
    const model::Qso* b = model::current_qso(after);
    if (a == nullptr || b == nullptr) return a == b;
    return a->start_utc == b->start_utc && mark_inputs(*a) == mark_inputs(*b);
}

std::shared_ptr<const MarkIndex> mark_index_of(const ContactCache& cache) {
    const auto build = [&](const MarkIndexCell::Start& start) -> std::shared_ptr<const MarkIndex> {
        if (start.base)
            if (auto extended = extended_mark_index(start.base, *cache.contacts, start.changes)) return extended;
        return std::make_shared<const MarkIndex>(band_mark_table(*cache.contacts));
    };
    return cache.marks ? cache.marks->get(build) : build({});
}

}  // namespace korvale::contact_cache
