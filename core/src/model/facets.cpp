/*
 * Counts contacts per band, mode and activity and turns the counts into sorted lists.
 * FacetCounter::add tests each contact against the three filter lists and adds its raw texts to
 * three TextTally tables, keeping the latest name read per activity. Tables and labels hold views
 * of the contacts' strings, which must stay unchanged until finish, called last, has copied them,
 * merged spellings and added the logbook's profiles.
 */
#include "model/facets.hpp"

#include <algorithm>
#include <cstddef>

#include "base/text.hpp"
#include "model/bands.hpp"

namespace korvale::model {
namespace {

// An empty list sets no limit. Otherwise ASCII case is ignored, so "ssb" in the list admits "SSB".
bool admits(std::span<const std::string> entries, std::string_view value) {
    return entries.empty() || std::any_of(entries.begin(), entries.end(),
                                          [&](const std::string& e) { return text::ascii_iequals(e, value); });
}

// FNV-1a: the facet texts are a few bytes long.
std::uint64_t hash_of(std::string_view key) noexcept {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return h;
}

}  // namespace

// The two fields sort next to each other, so one search finds both. Few
// field names sort before them (A_INDEX, ADDRESS, AGE and the like), so the
// search walks from the first field, which costs fewer reads than a descent
// of the tree; past a few such names it descends after all.
std::pair<std::string_view, const std::string*> activity_and_name(const Qso& qso) {
    static const std::string id_field(kActivityIdField), name_field(kActivityNameField);
    static_assert(kActivityIdField < kActivityNameField);
    constexpr int kWalk = 4;
    std::pair<std::string_view, const std::string*> out{{}, nullptr};
    auto it = qso.fields.begin();
    // Three earlier names are walked past; at a fourth, lower_bound takes over and lands where the
    // walk would have ended.
    for (int step = 0; it != qso.fields.end() && it->first < id_field; ++it)
        if (++step == kWalk) {
            it = qso.fields.lower_bound(id_field);
            break;
        }
    if (it != qso.fields.end() && it->first == id_field) out.first = (it++)->second;
    while (it != qso.fields.end() && it->first < name_field) ++it;
    if (it != qso.fields.end() && it->first == name_field) out.second = &it->second;
    return out;
}

// Linear probing: returns the key's own slot or the first free one, where it belongs. The loop
// ends only because add keeps at least half the slots free.
TextTally::Slot& TextTally::slot(std::string_view key) noexcept {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash_of(key) & mask;; i = (i + 1) & mask)
        if (slots_[i].count == 0 || slots_[i].key == key) return slots_[i];
}

void TextTally::add(std::string_view key, std::uint64_t count) {
    // A slot written with count 0 would still read as free while used_ grew.
    if (count == 0) return;
    Slot& s = slot(key);
    if (s.count != 0) {
        s.count += count;
        return;
    }
    // With 16 slots, the ninth distinct text gives 2 * 9 > 16 and doubles the table. Places depend
    // on the mask, so each entry is placed anew, and the key is looked up again because s refers
    // to the old storage.
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& o : old)
            if (o.count != 0) slot(o.key) = o;
        slot(key) = Slot{key, count};
    } else {
        s = Slot{key, count};
    }
    ++used_;
}

FacetCounter::FacetCounter(const LogFilter& filter, const std::map<Uuid, Qso>* remembered)
    : filter_(filter), remembered_(remembered) {}

void FacetCounter::add(const QsoView& view) {
    const Qso* qso = current_qso(view);
    if (qso == nullptr && remembered_ != nullptr) {
        const auto it = remembered_->find(view.id);
        if (it != remembered_->end()) qso = &it->second;
    }
    if (qso != nullptr) add(*qso);
}

bool FacetCounter::add(const Qso& qso) {
    const auto [activity, name] = activity_and_name(qso);
    const bool activity_ok = admits(filter_.activities, activity);
    const bool mode_ok = admits(filter_.modes, qso.mode);
    const bool band_ok = filter_.bands.empty() || lists_band(filter_.bands, qso.band);
    // With bands {20m} and modes {CW} chosen, a 40m CW contact adds to the band counts but not to
    // modes or activities, and the result is false. An empty band or mode is not counted; an empty
    // activity is.
    if (mode_ok && activity_ok && !qso.band.empty()) bands_.add(qso.band);
    if (band_ok && activity_ok && !qso.mode.empty()) modes_.add(qso.mode);
    if (band_ok && mode_ok) {
        activities_.add(activity);
        if (name != nullptr) {
            // The null test matters when the first activity is empty, since it equals the initial
            // last_activity_.
            if (last_label_ == nullptr || activity != last_activity_) {
                last_label_ = &labels_[activity];  // the map's elements stay put as it grows
                last_activity_ = activity;
            }
            *last_label_ = *name;
        }
    }
    return band_ok && mode_ok && activity_ok;
}

void FacetCounter::add_activity(std::string_view activity, std::uint64_t count, const std::string* label) {
    activities_.add(activity, count);
    if (label != nullptr) labels_[activity] = *label;
}

FilterFacets FacetCounter::finish(std::span<const WorkProfileName> profiles) && {
    std::map<std::string, std::uint64_t> bands, modes, activities;
    bands_.for_each([&](std::string_view band, std::uint64_t count) { bands[band_key(band)] += count; });
    // Texts tallied apart can meet here: "ssb" 3 and "SSB" 5 become "SSB" 8.
    modes_.for_each([&](std::string_view mode, std::uint64_t count) { modes[text::ascii_upper(mode)] += count; });
    activities_.for_each([&](std::string_view activity, std::uint64_t count) { activities.emplace(activity, count); });
    std::map<std::string, std::string> labels;
    for (const auto& [activity, label] : labels_) labels.emplace(activity, label);
    for (const WorkProfileName& p : profiles) {
        std::string key = p.id.to_string();
        // A profile already counted keeps its count; its current name then replaces the label read
        // from contacts.
        activities.try_emplace(key, 0);
        labels[std::move(key)] = p.name;
    }
    FilterFacets out;
    for (auto& [name, count] : activities) {
        std::optional<std::string> label;
        if (auto it = labels.find(name); it != labels.end()) label = it->second;
        out.activities.push_back({name, count, std::move(label)});
    }
    std::stable_sort(out.activities.begin(), out.activities.end(), [](const FilterFacet& a, const FilterFacet& b) {
        // The nameless entry goes last, then higher counts come first, unlabelled before labelled,
        // then by label. Remaining ties keep the map's name order.
        if (a.name.empty() != b.name.empty()) return !a.name.empty();
        if (a.count != b.count) return a.count > b.count;
        if (a.label.has_value() != b.label.has_value()) return !a.label.has_value();
        return a.label.has_value() && *a.label < *b.label;
    });
    const bool any_named =
        std::any_of(out.activities.begin(), out.activities.end(), [](const FilterFacet& f) { return !f.name.empty(); });
    if (profiles.empty() && !any_named) out.activities.clear();

    for (auto& [name, count] : bands) out.bands.push_back({name, count, std::nullopt});
    std::stable_sort(out.bands.begin(), out.bands.end(),
                     [](const FilterFacet& a, const FilterFacet& b) { return band_position_less(a.name, b.name); });

    for (auto& [name, count] : modes) out.modes.push_back({name, count, std::nullopt});
    std::stable_sort(out.modes.begin(), out.modes.end(), [](const FilterFacet& a, const FilterFacet& b) {
        return a.count > b.count;  // the names came in byte order
    });
    return out;
}

}  // namespace korvale::model
