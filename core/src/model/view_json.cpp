/*
 * Builds the band rows for the front end and the stored row of a view. The digest covers exactly
 * the canonical text kept in the row, so json must be set first.
 */
#include "model/view_json.hpp"

#include "base/hash.hpp"

namespace korvale::model {

json::Value bands_to_value() {
    json::Value rows = json::Value::array();
    for (const Band& band : BandTable) rows.push_back(json::to_value(band));
    return rows;
}

ViewRow view_row(const QsoView& view) {
    ViewRow row;
    row.id = view.id.to_string();
    row.json = json::to_canonical(view);
    row.digest = sha256_hex(row.json);
    row.state = view.conflict ? 2 : view.deleted ? 1 : 0;
    // Unlike current_qso this also reads deleted and conflicted views, so their rows still carry a
    // start.
    if (const Qso* qso = view.variants.empty() ? nullptr : view.variants.front().change.contact()) {
        row.content = true;
        row.start_utc = qso->start_utc;
    }
    return row;
}

}  // namespace korvale::model
