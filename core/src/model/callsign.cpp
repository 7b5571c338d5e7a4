/*
 * Reduces a callsign with prefixes or suffixes to its main part, and tells whether a contact's
 * confirmation has come in. Confirmations are read either from the contact's ADIF fields or from a
 * list of source names passed in, depending on the channel.
 */
#include "model/callsign.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace korvale::model {

// Splits at the slashes and keeps the best piece: one with a digit beats one without, then the
// longer wins. "SP9ABC/P" and "F/SP9ABC" both give "SP9ABC". Input with no piece, such as "/",
// comes back trimmed and upper-cased.
std::string base_callsign(std::string_view callsign) {
    const std::string upper = text::ascii_upper(text::trim(callsign));
    std::string_view best;
    bool best_has_digit = false;
    bool found = false;
    std::string_view rest = upper;
    while (true) {
        const auto slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (!piece.empty()) {
            const bool has_digit = std::any_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
            // >= so that the later of two equal pieces wins
            if (!found || has_digit > best_has_digit || (has_digit == best_has_digit && piece.size() >= best.size())) {
                // A view into upper, which is why the result is copied into a string at the end.
                best = piece;
                best_has_digit = has_digit;
                found = true;
            }
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return found ? std::string(best) : upper;
}

namespace {

// A missing field, or a value other than Y or V in either case, counts as not received.
bool adif_flag_received(const Qso& qso, std::string_view name) {
    const auto it = qso.fields.find(name);
    if (it == qso.fields.end()) return false;
    const std::string_view value = text::trim(it->second);
    return text::ascii_iequals(value, "Y") || text::ascii_iequals(value, "V");
}

bool has_source(std::span<const std::string> sources, std::string_view wanted) {
    return std::find(sources.begin(), sources.end(), wanted) != sources.end();
}

}  // namespace

// The sources matter only for the last two channels; the first three look at the contact's fields
// alone.
bool qsl_field_received(Channel channel, const Qso& qso, std::span<const std::string> sources) {
    switch (channel) {
        case Channel::card: return adif_flag_received(qso, "QSL_RCVD");
        case Channel::lotw: return adif_flag_received(qso, "LOTW_QSL_RCVD");
        case Channel::eqsl: return adif_flag_received(qso, "EQSL_QSL_RCVD");
        case Channel::qrz: return has_source(sources, kQrzSource);
        case Channel::qsl_file: return has_source(sources, kQslFileSource);
    }
    return false;
}

// Takes no sources, so a confirmation known only from the QRZ or QSL file source is not seen here.
bool any_qsl_received(const Qso& qso) {
    return adif_flag_received(qso, "QSL_RCVD") || adif_flag_received(qso, "LOTW_QSL_RCVD") ||
           adif_flag_received(qso, "EQSL_QSL_RCVD");
}

}  // namespace korvale::model
