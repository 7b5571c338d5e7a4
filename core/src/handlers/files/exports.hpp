#pragma once
// The logbook's contacts written out: an ADIF file of the chosen contacts,
// its proposed name, the contest sessions found in the log and the Cabrillo
// log of one of them.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "cabrillo/country.hpp"
#include "cabrillo/sessions.hpp"
#include "cabrillo/writer.hpp"
#include "handlers/files/import.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// The contacts chosen by ids (or the filter with none), oldest first, as an
// ADIF file at the request's path; the report counts them in `added`. "No
// contacts to export." when none is chosen, "cannot save the file {path}"
// over the system's error.
ImportReport export_adif(session::Session& session, const requests::ExportAdif& request,
                         const Clock& clock = system_clock());

// "{name}_{YYYY-MM-DD}{_N-QSO}.adi": the logbook's name with every character
// that is neither a letter, a digit nor "-" made "_" and "_" trimmed from
// both ends ("korvale" when nothing is left), the UTC date, and the count
// when given.
std::string adif_file_name_for(std::string_view logbook_name, std::optional<std::uint64_t> count, UtcTime now);
std::string adif_file_name(session::Session& session, const requests::AdifFileName& request,
                           const Clock& clock = system_clock());

// The countries of the built-in country table, as the Cabrillo side asks.
cabrillo::CountryOf cty_country_of();

std::vector<cabrillo::ContestSession> contest_sessions(session::Session& session);
cabrillo::CabrilloReply cabrillo_log(session::Session& session, const requests::Cabrillo& request);

}  // namespace korvale::handlers
