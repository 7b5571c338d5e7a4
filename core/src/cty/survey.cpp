/*
 * Walks contact views in order and runs a callsign fill on a copy of each current contact, so the
 * views themselves stay unchanged. Where the fill reports a change, the copy becomes a correction
 * and the counters grow; where it does not, a contact with a blank DXCC counts as unplaced. The
 * public functions differ just in the kind of view they take and in whether the fill uses the
 * built-in tables or the caller's.
 */
#include "cty/survey.hpp"

#include "base/text.hpp"
#include "cty/callsign_country.hpp"
#include "model/selections.hpp"

namespace korvale::cty {

namespace {

// A DXCC that trims to nothing counts as blank, the same as a missing one.
bool dxcc_blank(const model::Qso& q) {
    const auto it = q.fields.find("DXCC");
    return it == q.fields.end() || text::trim(it->second).empty();
}

template <class Views, class Fill>
SurveyResult walk(const Views& views, std::string_view version, Fill&& fill) {
    SurveyResult out;
    out.survey.version = std::string(version);
    // any view may need a correction; the unused tail of the block is never touched
    out.corrections.reserve(views.size());
    for (const auto& held : views) {
        const model::QsoView& view = model::view_of(held);
        const model::Qso* read = model::current_qso(view);
        if (!read) continue;
        const bool lacking = dxcc_blank(*read);
        // Each contact counted here ends up in exactly one of entities or unplaced, so those two
        // add up to without_entity.
        if (lacking) ++out.survey.without_entity;
        model::Qso filled = *read;
        if (!fill(filled)) {
            if (lacking) ++out.survey.unplaced;
            continue;
        }
        ++out.survey.completed;
        if (lacking) ++out.survey.entities;
        // Compares with the contact as read, so a field the fill left alone is not counted.
        for (const auto& [name, value] : filled.fields) {
            const auto before = read->fields.find(name);
            if (before == read->fields.end() || before->second != value) ++out.survey.fields[name];
        }
        SurveyCorrection c;
        c.id = view.id;
        c.heads = model::heads_of(view);
        c.qso = std::move(filled);
        out.corrections.push_back(std::move(c));
    }
    return out;
}

}  // namespace

SurveyResult survey_contacts(std::span<const model::QsoView> views) {
    return walk(views, country_table_version(), [](model::Qso& q) { return cty_fill_fields(q); });
}

SurveyResult survey_shared_contacts(std::span<const model::SharedView> views) {
    return walk(views, country_table_version(), [](model::Qso& q) { return cty_fill_fields(q); });
}

SurveyResult survey_contacts(std::span<const model::QsoView> views, const CountryTable& table, const DxccNames& names,
                             std::string_view version) {
    return walk(views, version, [&](model::Qso& q) { return cty_fill_fields(table, names, q); });
}

}  // namespace korvale::cty
