#include "model/facets.hpp"

#include <algorithm>
#include <cstddef>

#include "base/text.hpp"
#include "model/bands.hpp"

namespace korvale::model {
namespace {

bool admits(std::span<const std::string> entries, std::string_view value) {
    return entries.empty() || std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
               return text::ascii_iequals(e, value);
           });
}

}  // namespace

FacetCounter::FacetCounter(const LogFilter& filter, const std::map<Uuid, Qso>* remembered)
    : filter_(filter), remembered_(remembered) {}

void FacetCounter::add(const QsoView& view) {
    const Qso* qso = current_qso(view);
    if (qso == nullptr && remembered_ != nullptr) {
        const auto it = remembered_->find(view.id);
        if (it != remembered_->end()) qso = &it->second;
    }
    if (qso == nullptr) return;
    const std::string_view activity = activity_of(*qso);
    const bool activity_ok = admits(filter_.activities, activity);
    const bool mode_ok = admits(filter_.modes, qso->mode);
    const bool band_ok = admits(filter_.bands, qso->band);
    if (mode_ok && activity_ok && !qso->band.empty()) ++bands_[qso->band];
    if (band_ok && activity_ok && !qso->mode.empty()) ++modes_[qso->mode];
    if (band_ok && mode_ok) {
        ++activities_[activity];
        static const std::string name_field(kActivityNameField);
        if (const auto it = qso->fields.find(name_field); it != qso->fields.end()) labels_[activity] = it->second;
    }
}

FilterFacets FacetCounter::finish(std::span<const WorkProfileName> profiles) && {
    std::map<std::string, std::uint64_t> bands, modes, activities;
    for (const auto& [band, count] : bands_) bands[text::ascii_lower(band)] += count;
    for (const auto& [mode, count] : modes_) modes[text::ascii_upper(mode)] += count;
    for (const auto& [activity, count] : activities_) activities.emplace(activity, count);
    std::map<std::string, std::string> labels;
    for (const auto& [activity, label] : labels_) labels.emplace(activity, label);
    for (const WorkProfileName& p : profiles) {
        std::string key = p.id.to_string();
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
        if (a.name.empty() != b.name.empty()) return !a.name.empty();
        if (a.count != b.count) return a.count > b.count;
        if (a.label.has_value() != b.label.has_value()) return !a.label.has_value();
        return a.label.has_value() && *a.label < *b.label;
    });
    const bool any_named = std::any_of(out.activities.begin(), out.activities.end(),
                                       [](const FilterFacet& f) { return !f.name.empty(); });
    if (profiles.empty() && !any_named) out.activities.clear();

    for (auto& [name, count] : bands) out.bands.push_back({name, count, std::nullopt});
    std::stable_sort(out.bands.begin(), out.bands.end(), [](const FilterFacet& a, const FilterFacet& b) {
        return band_position_less(a.name, b.name);
    });

    for (auto& [name, count] : modes) out.modes.push_back({name, count, std::nullopt});
    std::stable_sort(out.modes.begin(), out.modes.end(), [](const FilterFacet& a, const FilterFacet& b) {
        return a.count > b.count;  // the names came in byte order
    });
    return out;
}

}  // namespace korvale::model
