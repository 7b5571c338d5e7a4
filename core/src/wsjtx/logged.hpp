#pragma once
// A contact WSJT-X logged, taken into the logbook: completed from the
// station settings in force and the active activity, skipped when the log
// holds it already, checked and stored.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "model/operating.hpp"
#include "model/preset.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::wsjtx {

struct LoggedContacts {
    std::vector<std::string> stored;  // descriptions, in order
    std::uint32_t duplicates = 0;
    bool operator==(const LoggedContacts&) const = default;
};

// "SP9XYZ · 20m · FT8": call, band, and submode or else mode, empty parts
// left out.
std::string contact_description(const model::Qso& qso);

// Fills what the contact lacks from the context: locator, operator, the
// context's own references, the seven station fields (only where the
// contact has no field of that name at all, so a blank WSJT-X sent stays),
// and the activity fields, which replace any the contact holds. In
// equipment mode a radio the contact names picks its power and antenna.
void complete_from_operating(const model::Operating& operating, const std::optional<model::Activity>& activity,
                             model::Qso& qso);

// A contact's name and comment as the program's QSO Logged datagram gave
// them, in UTF-8, for its ADIF text, which WSJT-X writes in ISO-8859-1.
struct Spelling {
    std::string call;
    std::string name;
    std::string comment;
};
// The text as WSJT-X writes it in ISO-8859-1: "?" for each UTF-16 unit of
// a code point beyond U+00FF, so two for one beyond U+FFFF (an emoji).
std::string latin1_form(std::string_view utf8);
// Where the contact's name or comment is the spelling's with "?" for each
// letter beyond ISO-8859-1 (as WSJT-X writes its ADIF text: one for each
// UTF-16 unit), it takes the spelling's; any other difference leaves the
// contact's, and a "?" the spelling holds too stays.
void respell(model::Qso& qso, const Spelling& spelling);

// The keys (model::qso_dedup_key) of the live contacts among the views:
// one in the trash or in conflict does not keep a new contact out.
std::unordered_set<std::string> live_contact_keys(std::span<const model::QsoView> views);
std::unordered_set<std::string> live_contact_keys(std::span<const model::SharedView> views);

// The live contacts' keys as of the store handle given, which the new
// contacts are then written through: a session's contact cache holds the
// log already, where reading every view for each logged contact would
// read the whole log again.
using LiveContactKeys = std::function<std::unordered_set<std::string>(store::Store&)>;
// Every view read from the store, for callers without a session.
std::unordered_set<std::string> stored_live_contact_keys(store::Store& store);

// Reads the ADIF text (records that give no contact are skipped) and
// stores each new contact in its own transaction. A contact of the same
// main station callsign as the context is completed from it; a contact
// whose key (station, call, band, mode, start) a live contact or an
// earlier one of the text holds is counted as a duplicate instead. The
// first contact that fails its check or its write ends the call with that
// error; the contacts stored before it stay, and `done` holds them so that
// they are counted all the same. Without `live_keys`, the keys are those
// of every view read from the store. A spelling given respells the
// contacts of its call.
void wsjtx_logged_adif_to_qso(store::Store& store, std::string_view adif, const LiveContactKeys& live_keys,
                              LoggedContacts& done, const Spelling* spelling = nullptr);
void wsjtx_logged_adif_to_qso(store::Store& store, std::string_view adif, LoggedContacts& done);
LoggedContacts wsjtx_logged_adif_to_qso(store::Store& store, std::string_view adif);

}  // namespace korvale::wsjtx
