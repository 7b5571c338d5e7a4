#pragma once
// Cabrillo 3.0 logs of one contest session: header lines, one QSO: line per
// contact, CR LF line ends.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cabrillo/country.hpp"
#include "model/qso.hpp"

namespace korvale::cabrillo {

// What the operator chose for the header and the sent exchange. Every member
// may be left out of the request (texts empty, flags false, pad 0).
struct CabrilloOptions {
    std::string category;
    std::string category_operator;
    std::string category_assisted;
    std::string category_band;
    std::string category_mode;
    std::string category_power;
    std::string category_transmitter;  // written only for MULTI-OP
    std::string name;
    std::string email;
    std::string club;
    std::string location;
    bool number = false;    // the sent serial (STX)
    bool cq_zone = false;   // own CQ zone
    bool itu_zone = false;  // own ITU zone
    bool locator = false;   // own locator
    std::uint8_t pad = 0;   // serial padded with zeros to this width
    bool spaced = false;    // exchange parts separated by one space
    bool operator==(const CabrilloOptions&) const = default;
};

// The bands that Cabrillo names by a label instead of a frequency.
struct BandLabel {
    std::string_view band;
    std::string_view label;
};
inline constexpr std::array<BandLabel, 17> kBandLabels{{
    {"6m", "50"},
    {"4m", "70"},
    {"2m", "144"},
    {"1.25m", "222"},
    {"70cm", "432"},
    {"33cm", "902"},
    {"23cm", "1.2G"},
    {"13cm", "2.3G"},
    {"9cm", "3.4G"},
    {"6cm", "5.7G"},
    {"3cm", "10G"},
    {"1.25cm", "24G"},
    {"6mm", "47G"},
    {"4mm", "75G"},
    {"2.5mm", "122G"},
    {"2mm", "134G"},
    {"1mm", "241G"},
}};
// The label of a band name of the band table (any ASCII case), or none.
std::optional<std::string_view> band_label(std::string_view band);

// "CW", "PH", "FM", "RY" or "DG".
std::string_view cabrillo_mode_code(std::string_view mode);
// The report trimmed, or "59" (PH, FM) / "599" when there is none.
std::string cabrillo_rst(std::string_view report, std::string_view mode_code);
std::string cabrillo_sent_exchange(const model::Qso& qso, const CabrilloOptions& options, const CountryOf& country_of);
// The words of SRX_STRING; without them, the received parts the options
// choose for the sent exchange: SRX, CQZ, ITUZ, GRIDSQUARE.
std::string cabrillo_received_exchange(const model::Qso& qso, const CabrilloOptions& options);
// Distinct operators (operator, else station callsign; trimmed, upper case)
// in order of first appearance.
std::vector<std::string> cabrillo_operators(std::span<const model::Qso> contacts);
// Runs of white space made one space, cut to limit characters.
std::string clean_header_value(std::string_view text, std::size_t limit);
std::string cabrillo_qso_line(const model::Qso& qso, const CabrilloOptions& options, const CountryOf& country_of);
// "N0CALL/P" gives "N0CALL-P.cbr"; no callsign gives "korvale.cbr".
std::string cabrillo_file_name(std::string_view station_callsign);

// The whole log of the contacts (in log order) for the contest.
std::string write_cabrillo(std::span<const model::Qso> contacts, std::string_view contest,
                           const CabrilloOptions& options, const CountryOf& country_of);

// The reply of the cabrillo request.
struct CabrilloReply {
    std::string text;
    std::uint64_t count = 0;
    std::uint64_t unanswered = 0;  // contacts whose received exchange is empty
    std::string file_name;
    std::optional<std::string> path;
    bool operator==(const CabrilloReply&) const = default;
};

// The log of the session named by contest (any ASCII case, trimmed) and its
// first contact's start, from the current contacts; written to path as well
// when one is given. "No contacts from this contest." when the session has
// none; "cannot save the file {path}" wrapping the system's error.
CabrilloReply cabrillo_log(std::span<const model::Qso> current, std::string_view contest, std::string_view start,
                           const CabrilloOptions& options, const std::optional<std::string>& path,
                           const CountryOf& country_of);

}  // namespace korvale::cabrillo
