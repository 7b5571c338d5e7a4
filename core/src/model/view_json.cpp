#include "model/view_json.hpp"

#include "base/hash.hpp"

namespace korvale::model {

QsoView read_qso_view(std::string_view text) { return json::from_text<QsoView>(text); }
Variant read_variant(std::string_view text) { return json::from_text<Variant>(text); }
json::Value qso_view_to_value(const QsoView& view) { return json::to_value(view); }
std::string write_qso_view_canonical(const QsoView& view) { return json::to_canonical(view); }
json::Value variant_to_value(const Variant& variant) { return json::to_value(variant); }
std::string write_variant_canonical(const Variant& variant) { return json::to_canonical(variant); }

json::Value band_to_value(const Band& band) { return json::to_value(band); }

json::Value bands_to_value() {
    json::Value rows = json::Value::array();
    for (const Band& band : BandTable) rows.push_back(band_to_value(band));
    return rows;
}

ViewRow view_row(const QsoView& view) {
    ViewRow row;
    row.id = view.id.to_string();
    row.json = write_qso_view_canonical(view);
    row.digest = sha256_hex(row.json);
    row.state = view.conflict ? 2 : view.deleted ? 1 : 0;
    return row;
}

}  // namespace korvale::model
