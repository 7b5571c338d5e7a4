/*
 * Builds one contact from the station's standing settings and what was typed for this contact.
 * References are gathered first, because they can be refused; the plain fields and then the extra
 * fields follow, and the finished record is normalized and validated last. A refusal at any step
 * returns an error and no contact. The equipment choice is resolved on a copy of the settings, so
 * the caller's own settings stay as they were.
 */
#include "model/qso_from_entry.hpp"

#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/messages.hpp"

namespace korvale::model {
namespace {

std::string trimmed(std::string_view s) { return std::string(text::trim(s)); }
std::string trimmed_upper(std::string_view s) { return text::ascii_upper(text::trim(s)); }

// An empty value leaves the field out altogether, so callers can pass trimmed text without testing
// it first.
void set_if_not_empty(Qso& q, const char* name, std::string value) {
    if (!value.empty()) q.fields.emplace(name, std::move(value));
}

}  // namespace

std::expected<std::optional<Reference>, Error> parse_reference_input(const Operating& operating,
                                                                     std::string_view typed) {
    // Only the first colon separates, so "pota:a:b" gives program "POTA" and code "a:b". The code
    // keeps the case it was typed in; the program is upper-cased.
    const std::string_view t = text::trim(typed);
    if (t.empty()) return std::optional<Reference>{};
    std::string program;
    std::string code;
    if (const auto colon = t.find(':'); colon != std::string_view::npos) {
        program = text::to_upper(text::trim(t.substr(0, colon)));
        code = trimmed(t.substr(colon + 1));
    } else {
        code = std::string(t);
        program = operating.references.empty() ? "SIG" : text::to_upper(operating.references.front().program);
    }
    // Sizes are in bytes after trimming. ":X" fails for its empty program and "POTA:" for its
    // empty code.
    if (program.empty() || program.size() > 128 || code.empty() || code.size() > 128)
        return std::unexpected(Error(reference_form_message()));
    return Reference{std::move(program), std::move(code), Side::remote};
}

std::expected<Qso, Error> qso_from_entry(const Operating& operating, const Entry& entry, std::string_view logged_at) {
    Operating working = operating;
    pick_equipment_choice(working);

    const std::string& mode = entry.mode ? *entry.mode : operating.mode;

    std::vector<Reference> references = operating.references;
    // The limit of 32 covers the entry's own list; the station's references and the typed one are
    // not counted.
    if (entry.remote_references.size() > 32) return std::unexpected(Error("too many remote references"));
    for (const Reference& r : entry.remote_references) {
        if (r.side != Side::remote) return std::unexpected(Error("expected remote reference"));
        references.push_back(r);
    }
    auto typed = parse_reference_input(operating, entry.their_reference);
    if (!typed) return std::unexpected(typed.error());
    // The outer value says the text was readable, the inner one whether it held a reference; blank
    // text adds nothing.
    if (*typed) references.push_back(std::move(**typed));

    Qso q;
    q.station_callsign = trimmed_upper(operating.station_callsign);
    q.call = trimmed_upper(entry.call);
    // The fallback uses the callsign already trimmed and upper-cased above, so this must stay
    // below that assignment.
    q.operator_ = operating.operator_.empty() ? q.station_callsign : trimmed_upper(operating.operator_);
    q.start_utc = entry.start_utc ? *entry.start_utc : std::string(logged_at);
    q.band = operating.band;
    q.mode = text::to_upper(mode);
    q.submode = check_mode_submode(mode, operating.band, operating.submode);
    q.frequency_hz = operating.frequency_hz;
    q.rst_sent = trimmed(entry.rst_sent);
    q.rst_rcvd = trimmed(entry.rst_rcvd);
    q.gridsquare = normalize_grid_case(text::trim(entry.gridsquare));
    q.my_gridsquare = normalize_grid_case(text::trim(operating.my_gridsquare));
    q.references = std::move(references);
    q.comment = entry.comment;

    set_if_not_empty(q, "TX_PWR", trimmed(working.tx_pwr));
    set_if_not_empty(q, "MY_RIG", chosen_equipment(working.my_rig, working.rig_custom));
    set_if_not_empty(q, "MY_ANTENNA", chosen_equipment(working.my_antenna, working.antenna_custom));
    set_if_not_empty(q, "MY_CITY", trimmed(operating.my_city));
    set_if_not_empty(q, "MY_NAME", trimmed(operating.my_name));
    set_if_not_empty(q, "MY_COUNTRY", trimmed(operating.my_country));
    set_if_not_empty(q, "MY_DXCC", trimmed(operating.my_dxcc));
    set_if_not_empty(q, "NAME", trimmed(entry.name));
    set_if_not_empty(q, "QTH", trimmed(entry.qth));
    // Serial number and received exchange are recorded only in a contest; STX is written even when
    // no exchange was received.
    if (!operating.contest_id.empty()) {
        q.fields.emplace("CONTEST_ID", operating.contest_id);
        q.fields.emplace("STX", std::to_string(operating.serial));
        set_if_not_empty(q, "SRX_STRING", trimmed(entry.exchange_received));
    }
    // emplace never replaces: what the settings set wins over typed fields
    for (const auto& [name, value] : entry.fields) set_if_not_empty(q, name.c_str(), trimmed(value));

    // Must follow the typed fields, since a typed IOTA has to be in the map to be moved into the
    // references. Validation then judges the record in its final form.
    normalize_qso(q);
    if (auto valid = validate_qso(q); !valid) return std::unexpected(valid.error());
    return q;
}

}  // namespace korvale::model
