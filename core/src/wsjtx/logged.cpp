/*
 * Turns the ADIF text of logged contacts into stored log entries. The station settings, the active
 * activity and the keys of the live contacts are loaded once per call; each parsed contact is then
 * respelled, completed, tested against the keys, checked and written in turn. The key set grows as
 * the loop runs, so a repeat inside one text is caught like one already in the log. Counts and
 * descriptions go into an object the caller owns, which keeps them when a later contact throws.
 */
#include "wsjtx/logged.hpp"

#include <algorithm>
#include <unordered_set>

#include "adif/tokenizer.hpp"
#include "base/ids.hpp"
#include "base/text.hpp"
#include "cty/callsign_country.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "model/callsign.hpp"
#include "model/change.hpp"
#include "model/dedup_key.hpp"
#include "model/log_filter.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"

namespace korvale::wsjtx {
namespace {

void write_unless_present(model::Qso& qso, const char* name, std::string value) {
    // A field that exists but is blank counts as present and is left alone, and an empty value
    // never creates a field.
    if (value.empty() || qso.fields.find(name) != qso.fields.end()) return;
    qso.fields[name] = std::move(value);
}

// The context's radio, power and antenna for the contact's band; a radio the
// contact names in equipment mode takes its own power and antenna.
model::Operating equipment_for(const model::Operating& operating, const model::Qso& qso) {
    // The work is done on a copy, so the settings that complete the next contact keep their own
    // band, radio and antenna.
    model::Operating working = operating;
    working.band = qso.band;
    if (!working.equipment.empty()) {
        const auto rig = qso.fields.find("MY_RIG");
        if (rig != qso.fields.end() && !text::trim(rig->second).empty() &&
            !text::ascii_iequals(rig->second, working.my_rig)) {
            working.my_rig = rig->second;
            const auto radio =
                std::find_if(working.equipment.begin(), working.equipment.end(), [&](const model::RadioEquipment& r) {
                    return text::ascii_iequals(r.name, working.my_rig);
                });
            // The settings' power belongs to another radio, so it gives way to the named radio's,
            // or to nothing when the equipment list does not hold that radio.
            working.tx_pwr = radio == working.equipment.end() ? std::string() : radio->power;
            working.antenna_manual = working.antenna_custom = false;
        }
    }
    model::pick_equipment_choice(working);
    return working;
}

std::optional<model::Activity> active_activity(store::Connection& connection) {
    // There are two layers of optional here: no stored entry and a stored empty one both come out
    // as no activity.
    auto stored = store::load_meta<std::optional<model::Activity>>(connection, store::meta_key::active_activity);
    return stored ? std::move(*stored) : std::nullopt;
}

template <class Views>
std::unordered_set<std::string> keys_of(const Views& views) {
    std::unordered_set<std::string> keys;
    // A view that yields no current contact adds no key, so it cannot make a new contact a
    // duplicate.
    for (const auto& view : views)
        if (const model::Qso* q = model::current_qso(model::view_of(view))) keys.insert(model::qso_dedup_key(*q));
    return keys;
}

void respell_text(std::string& text, const std::string& spelled) {
    // With the spelling "Łódź", the text "?ód?" equals its Latin-1 form and is replaced; "Lodz"
    // does not and stays. An empty spelling never wipes a text.
    if (!spelled.empty() && text != spelled && text == latin1_form(spelled)) text = spelled;
}

}  // namespace

std::string latin1_form(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // The call moves i past the code point it read, which is why the loop header has no step.
        const char32_t c = text::next_code_point(utf8, i);
        // Code points up to U+00FF stay in UTF-8 rather than becoming single bytes, so the result
        // compares directly with the contact's text.
        if (c <= 0xFF)
            text::append_utf8(out, c);
        else
            out.append(c > 0xFFFF ? "??" : "?");
    }
    return out;
}

void respell(model::Qso& qso, const Spelling& spelling) {
    respell_text(qso.comment, spelling.comment);
    // The name is respelled only where the contact has that field; none is added.
    if (const auto name = qso.fields.find("NAME"); name != qso.fields.end()) respell_text(name->second, spelling.name);
}

std::unordered_set<std::string> live_contact_keys(std::span<const model::QsoView> views) { return keys_of(views); }
std::unordered_set<std::string> live_contact_keys(std::span<const model::SharedView> views) { return keys_of(views); }

std::unordered_set<std::string> stored_live_contact_keys(store::Store& store) {
    return live_contact_keys(logbooks::current_qso_views(store));
}

std::string contact_description(const model::Qso& qso) {
    std::string out;
    // A submode takes the place of its mode: mode MFSK with submode FT4 shows FT4.
    for (const std::string* part : {&qso.call, &qso.band, qso.submode.empty() ? &qso.mode : &qso.submode}) {
        if (part->empty()) continue;
        if (!out.empty()) out += " \u00B7 ";
        out += *part;
    }
    return out;
}

void complete_from_operating(const model::Operating& operating, const std::optional<model::Activity>& activity,
                             model::Qso& qso) {
    if (qso.my_gridsquare.empty()) qso.my_gridsquare = operating.my_gridsquare;
    if (qso.operator_.empty() && !operating.operator_.empty()) qso.operator_ = operating.operator_;
    for (const model::Reference& ref : operating.references) {
        // Only references of the operator's own side are copied, and one the contact holds already
        // is not added twice.
        if (ref.side != model::Side::local) continue;
        if (std::find(qso.references.begin(), qso.references.end(), ref) == qso.references.end())
            qso.references.push_back(ref);
    }
    // Worked out before the writes below, while MY_RIG still holds only what the contact itself
    // named.
    const model::Operating working = equipment_for(operating, qso);
    write_unless_present(qso, "TX_PWR", std::string(text::trim(working.tx_pwr)));
    write_unless_present(qso, "MY_RIG", model::chosen_equipment(working.my_rig, working.rig_custom));
    write_unless_present(qso, "MY_ANTENNA", model::chosen_equipment(working.my_antenna, working.antenna_custom));
    write_unless_present(qso, "MY_CITY", std::string(text::trim(operating.my_city)));
    write_unless_present(qso, "MY_NAME", std::string(text::trim(operating.my_name)));
    write_unless_present(qso, "MY_COUNTRY", std::string(text::trim(operating.my_country)));
    write_unless_present(qso, "MY_DXCC", std::string(text::trim(operating.my_dxcc)));
    if (activity) {
        // Plain assignment, unlike the station fields above, so an activity already in the contact
        // is replaced.
        qso.fields[std::string(model::kActivityIdField)] = activity->id.to_string();
        qso.fields[std::string(model::kActivityNameField)] = activity->name;
    }
}

void wsjtx_logged_adif_to_qso(store::Store& store, std::string_view adif, const LiveContactKeys& live_keys,
                              LoggedContacts& result, const Spelling* spelling) {
    const model::Operating operating = store::load_operating(store.connection);
    adif::AdifRead read = adif::parse_adif_text(adif, operating.station_callsign);
    const std::optional<model::Activity> activity = active_activity(store.connection);
    std::unordered_set<std::string> known = live_keys ? live_keys(store) : stored_live_contact_keys(store);
    // Without a station callsign in the settings this stays empty, and no contact is completed
    // from them.
    const std::string own_base =
        operating.station_callsign.empty() ? std::string() : model::base_callsign(operating.station_callsign);

    for (model::Qso& qso : read.contacts) {
        if (spelling && text::ascii_iequals(qso.call, spelling->call)) respell(qso, *spelling);
        if (!own_base.empty() && model::base_callsign(qso.station_callsign) == own_base)
            complete_from_operating(operating, activity, qso);
        // This comes after the completion, so an operator from the settings wins over the station
        // callsign.
        if (qso.operator_.empty()) qso.operator_ = qso.station_callsign;
        // One insert both tests and records the key; a failed insert means that the key was known.
        if (!known.insert(model::qso_dedup_key(qso)).second) {
            ++result.duplicates;
            continue;
        }
        model::normalize_qso(qso);
        cty::cty_fill_fields(qso);
        if (auto checked = model::validate_qso(qso); !checked) throw checked.error();
        // The description is built before the contact is moved into the write.
        std::string description = contact_description(qso);
        logbooks::write_qso_change(store, new_uuid_v4(), model::put_change(std::move(qso)), {});
        // Reached only once the write has returned, so a contact whose write throws is not listed
        // as stored.
        result.stored.push_back(std::move(description));
    }
}

void wsjtx_logged_adif_to_qso(store::Store& store, std::string_view adif, LoggedContacts& result) {
    wsjtx_logged_adif_to_qso(store, adif, {}, result);
}

LoggedContacts wsjtx_logged_adif_to_qso(store::Store& store, std::string_view adif) {
    LoggedContacts result;
    // A throw from here loses the local result; callers who need the partial counts pass their own
    // object.
    wsjtx_logged_adif_to_qso(store, adif, result);
    return result;
}

}  // namespace korvale::wsjtx
