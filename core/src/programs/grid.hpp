#pragma once
// The award grid: per counted value, the bands on which it is confirmed in
// a way the program credits, confirmed only otherwise, or only worked, and
// the contacts behind each cell.
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "rules/rule_pack.hpp"

namespace korvale::programs {

struct GridRow {
    std::string value;
    std::vector<std::string> confirmed;
    std::vector<std::string> other;
    std::vector<std::string> worked;
    bool operator==(const GridRow&) const = default;
};

struct GridContacts {
    std::string value;
    std::string band;
    std::vector<Uuid> ids;
    bool operator==(const GridContacts&) const = default;
};

struct Grid {
    std::string label;
    std::vector<std::string> bands;
    std::vector<GridRow> rows;
    bool dxcc = false;
    std::vector<GridContacts> contacts;
    bool operator==(const Grid&) const = default;
};

constexpr auto json_record(json::type_t<GridRow>) {
    return json::record<GridRow>("GridRow", json::field("value", &GridRow::value),
                                 json::field("confirmed", &GridRow::confirmed),
                                 json::defaulted("other", &GridRow::other), json::field("worked", &GridRow::worked))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<GridContacts>) {
    return json::record<GridContacts>("GridContacts", json::field("value", &GridContacts::value),
                                      json::field("band", &GridContacts::band), json::field("ids", &GridContacts::ids))
        .skipping_unknown();
}

constexpr auto json_record(json::type_t<Grid>) {
    return json::record<Grid>("Grid", json::field("label", &Grid::label), json::field("bands", &Grid::bands),
                              json::field("rows", &Grid::rows), json::defaulted("dxcc", &Grid::dxcc),
                              json::defaulted("contacts", &Grid::contacts))
        .skipping_unknown();
}

// The row axis: its heading, the row values in order, whether they are
// DXCC entities.
struct GridAxis {
    std::string label;
    std::vector<std::string> values;
    bool dxcc = false;
};

// (value, band)
using Mark = std::pair<std::string, std::string>;

// What the evaluation tallied for the grid.
struct GridTallies {
    std::vector<std::string> filter_bands;  // the pack's band filter
    std::vector<std::string> result_bands;  // the bands of the band results
    std::set<Mark> credited;
    std::set<Mark> confirmed;
    std::set<Mark> worked;
    std::map<Mark, std::vector<Uuid>> contacts;
};

GridAxis grid_axis_for_field(const rules::CountedField& field, std::vector<std::string> values);

// The tallies' bands may be written in any case: the evaluation hands them
// over in key form, and then no band is copied to match them.
Grid build_grid(const GridTallies& tallies, const GridAxis& axis);
// The same, taking the cell contacts over.
Grid build_grid(GridTallies&& tallies, const GridAxis& axis);

}  // namespace korvale::programs
