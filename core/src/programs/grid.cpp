#include "programs/grid.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include "base/text.hpp"
#include "model/bands.hpp"

namespace korvale::programs {

namespace {

// The columns of a grid without a band filter, whatever the log holds.
constexpr std::array<std::string_view, 9> kStandardBands{"160m", "80m", "40m", "20m", "17m", "15m", "12m", "10m", "6m"};

std::vector<std::string> columns(const GridTallies& tallies) {
    std::vector<std::string> out;
    for (const model::Band& band : model::BandTable) {
        const bool keep = tallies.filter_bands.empty() ? std::find(kStandardBands.begin(), kStandardBands.end(),
                                                                   band.name) != kStandardBands.end() ||
                                                             model::lists_band(tallies.result_bands, band.name)
                                                       : model::lists_band(tallies.filter_bands, band.name);
        if (keep) out.emplace_back(band.name);
    }
    return out;
}

// (value, band with ASCII letters lowered): the marks as the columns match
// them. Bands are mostly written in lower case already: then the marks are
// those given, and held gives them back without a copy.
const std::set<Mark>& folded(const std::set<Mark>& marks, std::set<Mark>& held) {
    const auto upper = [](const Mark& m) {
        return std::any_of(m.second.begin(), m.second.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    };
    if (std::none_of(marks.begin(), marks.end(), upper)) return marks;
    for (const auto& [value, band] : marks) held.emplace(value, model::band_key(band));
    return held;
}

template <class Tallies>
Grid grid_of(Tallies&& tallies, const GridAxis& axis) {
    Grid grid;
    grid.label = axis.label;
    grid.dxcc = axis.dxcc;
    // The columns are names of the band table, in key form already.
    grid.bands = columns(tallies);
    std::set<Mark> held[3];
    const std::set<Mark>& credited = folded(tallies.credited, held[0]);
    const std::set<Mark>& confirmed = folded(tallies.confirmed, held[1]);
    const std::set<Mark>& worked = folded(tallies.worked, held[2]);
    for (const std::string& value : axis.values) {
        GridRow row{value, {}, {}, {}};
        for (std::size_t i = 0; i < grid.bands.size(); ++i) {
            const Mark key{value, grid.bands[i]};
            if (credited.contains(key))
                row.confirmed.push_back(grid.bands[i]);
            else if (confirmed.contains(key))
                row.other.push_back(grid.bands[i]);
            else if (worked.contains(key))
                row.worked.push_back(grid.bands[i]);
        }
        grid.rows.push_back(std::move(row));
    }
    std::string scratch;
    for (auto& [mark, ids] : tallies.contacts) {
        const auto column = std::find(grid.bands.begin(), grid.bands.end(), model::band_key(mark.second, scratch));
        if (column == grid.bands.end()) continue;
        const std::string& band = *column;
        // Tallies handed over give up their cell lists.
        if constexpr (std::is_const_v<std::remove_reference_t<Tallies>>)
            grid.contacts.push_back({mark.first, band, ids});
        else
            grid.contacts.push_back({mark.first, band, std::move(ids)});
    }
    return grid;
}

}  // namespace

GridAxis grid_axis_for_field(const rules::CountedField& field, std::vector<std::string> values) {
    return {field.label, std::move(values), false};
}

Grid build_grid(const GridTallies& tallies, const GridAxis& axis) { return grid_of(tallies, axis); }

Grid build_grid(GridTallies&& tallies, const GridAxis& axis) { return grid_of(std::move(tallies), axis); }

}  // namespace korvale::programs
