/*
 * Writes the contacts of one contest session as Cabrillo text. cabrillo_log gets them from
 * handle_cabrillo, passes them to write_cabrillo, counts those without a received exchange and
 * saves the text when a path is given. write_cabrillo puts the header first and then one line per
 * contact from cabrillo_qso_line, whose columns come from the frequency, mode, report and exchange
 * helpers. Category choices pass through fixed lists of values, and one that matches nothing loses
 * its header line without an error. No state is kept between calls.
 */
#include "cabrillo/writer.hpp"

#include <algorithm>

#include "base/files.hpp"
#include "base/integer.hpp"
#include "base/text.hpp"
#include "cabrillo/messages.hpp"
#include "cabrillo/sessions.hpp"
#include "model/bands.hpp"

namespace korvale::cabrillo {
namespace {

using model::Qso;

constexpr std::string_view kCreatedBy = "korvale 0.48.1";

constexpr std::string_view kOperatorValues[] = {"SINGLE-OP", "MULTI-OP", "CHECKLOG"};
constexpr std::string_view kAssistedValues[] = {"ASSISTED", "NON-ASSISTED"};
// Each band that suggest_cabrillo_header can suggest must be in this list, or accepting the
// suggestion would drop the CATEGORY-BAND line.
constexpr std::string_view kBandValues[] = {"ALL",  "160M", "80M",  "40M",   "20M",        "15M",        "10M",
                                            "6M",   "4M",   "2M",   "222",   "432",        "902",        "1.2G",
                                            "2.3G", "3.4G", "5.7G", "10G",   "24G",        "47G",        "75G",
                                            "122G", "134G", "241G", "LIGHT", "VHF-3-BAND", "VHF-FM-ONLY"};
constexpr std::string_view kModeValues[] = {"CW", "FM", "SSB", "DIGI", "RTTY", "MIXED"};
constexpr std::string_view kPowerValues[] = {"QRP", "LOW", "HIGH"};
constexpr std::string_view kTransmitterValues[] = {"ONE", "TWO", "SWL", "LIMITED", "UNLIMITED"};

std::string trimmed_upper(std::string_view s) { return text::ascii_upper(text::trim(s)); }

// Gives the list's own spelling, so " single-op" becomes "SINGLE-OP". The result views the static
// list, not the caller's text.
template <std::size_t N>
std::optional<std::string_view> category(std::string_view choice, const std::string_view (&allowed)[N]) {
    const std::string_view wanted = text::trim(choice);
    for (std::string_view value : allowed)
        if (text::ascii_iequals(wanted, value)) return value;
    return std::nullopt;
}

const model::Band* band_row(std::string_view band) {
    const std::string_view wanted = text::trim(band);
    for (const model::Band& row : model::BandTable)
        if (text::ascii_iequals(row.name, wanted)) return &row;
    return nullptr;
}

std::string field_or_empty(const Qso& q, const char* name) {
    const auto it = q.fields.find(name);
    return it == q.fields.end() ? std::string() : it->second;
}

// Serial 001 and zone 14 become "001 14" when spaced and "00114" otherwise.
std::string join(const std::vector<std::string>& parts, bool spaced) {
    std::string out;
    for (const std::string& part : parts) {
        if (spaced && !out.empty()) out.push_back(' ');
        out.append(part);
    }
    return out;
}

// The contact's own field wins. When it is absent or does not read as an 8-bit number, the zone
// comes from the country of the station callsign, if a lookup was supplied and finds one.
std::optional<std::uint8_t> zone(const Qso& q, const char* field, const CountryOf& country_of, bool cq) {
    if (const auto it = q.fields.find(field); it != q.fields.end())
        if (auto z = parse_u8(it->second)) return *z;
    if (!country_of) return std::nullopt;
    const auto country = country_of(q.station_callsign);
    if (!country) return std::nullopt;
    return cq ? country->cq_zone : country->itu_zone;
}

std::string two_digits(std::uint8_t z) {
    std::string s = std::to_string(z);
    if (s.size() < 2) s.insert(0, "0");
    return s;
}

// Pads to a width counted in characters.
std::string left(std::string s, std::size_t width) {
    const std::size_t n = text::code_point_count(s);
    // Longer text is kept whole, so the columns after it move right instead of characters being
    // lost.
    if (n < width) s.append(width - n, ' ');
    return s;
}
std::string right(std::string s, std::size_t width) {
    const std::size_t n = text::code_point_count(s);
    if (n < width) s.insert(0, width - n, ' ');
    return s;
}

// A band label comes before the logged frequency, so a 2m contact shows "144" whatever its exact
// frequency. Other bands show kilohertz, from the contact if it has a frequency and otherwise from
// the lower edge of its band. With neither, the column is blank.
std::string frequency_column(const Qso& q) {
    const model::Band* row = band_row(q.band);
    if (row)
        if (auto label = band_label(row->name)) return std::string(*label);
    if (q.frequency_hz) return std::to_string(*q.frequency_hz / 1000);
    if (row) return std::to_string(row->low_hz / 1000);
    return {};
}

// The bytes [from, from + n) of an ASCII-shaped timestamp, or none when the
// text is too short.
std::optional<std::string_view> part(std::string_view s, std::size_t from, std::size_t n) {
    if (s.size() < from + n) return std::nullopt;
    return s.substr(from, n);
}

}  // namespace

std::optional<std::string_view> band_label(std::string_view band) {
    for (const BandLabel& row : kBandLabels)
        if (model::same_band(row.band, band)) return row.label;
    return std::nullopt;
}

// FM is tested before the group lookup, so it always keeps its own code. Any other mode outside
// the PHONE group becomes DG. The results are literals, never views of the local m.
std::string_view cabrillo_mode_code(std::string_view mode) {
    const std::string m = trimmed_upper(mode);
    if (m == "RTTY") return "RY";
    if (m == "CW") return "CW";
    if (m == "FM") return "FM";
    return model::mode_group_of(m) == "PHONE" ? "PH" : "DG";
}

// Expects a code from cabrillo_mode_code, not a mode name: "SSB" would get "599".
std::string cabrillo_rst(std::string_view report, std::string_view mode_code) {
    const std::string_view r = text::trim(report);
    if (!r.empty()) return std::string(r);
    return mode_code == "PH" || mode_code == "FM" ? "59" : "599";
}

// The order is fixed: serial, CQ zone, ITU zone, locator. With STX 7, pad 3, CQ zone 14 and spaced
// set, the result is "007 14". Parts without a value are skipped, so they leave no double space.
std::string cabrillo_sent_exchange(const Qso& q, const CabrilloOptions& options, const CountryOf& country_of) {
    std::vector<std::string> parts;
    const auto add = [&](std::string_view p) {
        const std::string_view t = text::trim(p);
        if (!t.empty()) parts.emplace_back(t);
    };
    if (options.number) {
        const std::string stx = field_or_empty(q, "STX");
        // Tested before padding, because pad 3 would turn an empty serial into "000".
        if (!text::trim(stx).empty()) {
            std::string serial = stx;
            const std::size_t n = text::code_point_count(serial);
            // Padding only lengthens: with pad 3, "1234" stays as it is.
            if (n < options.pad) serial.insert(0, options.pad - n, '0');
            add(serial);
        }
    }
    if (options.cq_zone)
        if (auto z = zone(q, "MY_CQ_ZONE", country_of, true)) add(two_digits(*z));
    if (options.itu_zone)
        if (auto z = zone(q, "MY_ITU_ZONE", country_of, false)) add(two_digits(*z));
    if (options.locator) add(trimmed_upper(q.my_gridsquare));
    return join(parts, options.spaced);
}

std::string cabrillo_received_exchange(const Qso& q, const CabrilloOptions& options) {
    std::vector<std::string> words;
    const std::string received = field_or_empty(q, "SRX_STRING");
    for (std::string_view word : text::split_white_space(received)) words.push_back(text::ascii_upper(word));
    // Any word in SRX_STRING settles the exchange, and the options then decide only the spacing.
    if (!words.empty()) return join(words, options.spaced);
    // Many programs keep the received exchange in its own fields (SRX, CQZ,
    // ITUZ, GRIDSQUARE) and write no SRX_STRING; without them the log would
    // go out with every exchange empty, which the contest's checker refuses.
    // The parts are those the operator chose for the sent exchange.
    const auto add = [&](std::string_view p) {
        const std::string_view t = text::trim(p);
        if (!t.empty()) words.emplace_back(t);
    };
    // The received serial goes out as logged; pad applies only to the sent one.
    if (options.number) add(field_or_empty(q, "SRX"));
    // Unlike the sent zones, a missing or unreadable received zone is left out rather than looked
    // up by country.
    if (options.cq_zone)
        if (auto z = parse_u8(field_or_empty(q, "CQZ"))) add(two_digits(*z));
    if (options.itu_zone)
        if (auto z = parse_u8(field_or_empty(q, "ITUZ"))) add(two_digits(*z));
    if (options.locator) add(trimmed_upper(q.gridsquare));
    return join(words, options.spaced);
}

// suggest_cabrillo_header counts this list to tell SINGLE-OP from MULTI-OP, so a change here also
// changes that suggestion.
std::vector<std::string> cabrillo_operators(std::span<const Qso> contacts) {
    std::vector<std::string> out;
    for (const Qso& q : contacts) {
        std::string op = trimmed_upper(text::trim(q.operator_).empty() ? q.station_callsign : q.operator_);
        if (op.empty() || std::find(out.begin(), out.end(), op) != out.end()) continue;
        out.push_back(std::move(op));
    }
    return out;
}

std::string clean_header_value(std::string_view value, std::size_t limit) {
    std::string joined;
    for (std::string_view piece : text::split_white_space(value)) {
        if (!joined.empty()) joined.push_back(' ');
        joined.append(piece);
    }
    std::size_t cut = 0;
    // cut is a byte position moved on by whole characters, so the limit never splits a multi-byte
    // character.
    for (std::size_t n = 0; n < limit && cut < joined.size(); ++n) text::next_code_point(joined, cut);
    joined.resize(cut);
    return joined;
}

std::string cabrillo_qso_line(const Qso& q, const CabrilloOptions& options, const CountryOf& country_of) {
    const std::string_view mode = cabrillo_mode_code(q.mode);
    // Fixed positions in the timestamp: "2024-05-04T13:07:00Z" gives "2024-05-04" and "1307". A
    // text too short for a part leaves the date blank or puts "00" for the hour or minute.
    const std::string date(part(q.start_utc, 0, 10).value_or(""));
    std::string time(part(q.start_utc, 11, 2).value_or("00"));
    time.append(part(q.start_utc, 14, 2).value_or("00"));
    std::string line = "QSO: ";
    // Columns are padded to a minimum width, the frequency to the right and the rest to the left,
    // with one space between them even when a value overruns its width.
    line += right(frequency_column(q), 5);
    line += ' ';
    line += mode;
    line += ' ';
    line += date;
    line += ' ';
    line += time;
    line += ' ';
    line += left(trimmed_upper(q.station_callsign), 13);
    line += ' ';
    line += left(cabrillo_rst(q.rst_sent, mode), 3);
    line += ' ';
    line += left(cabrillo_sent_exchange(q, options, country_of), 10);
    line += ' ';
    line += left(trimmed_upper(q.call), 13);
    line += ' ';
    line += left(cabrillo_rst(q.rst_rcvd, mode), 3);
    line += ' ';
    line += cabrillo_received_exchange(q, options);
    // An empty received exchange would otherwise leave trailing spaces on the line.
    return std::string(text::trim_end(line));
}

std::string cabrillo_file_name(std::string_view station_callsign) {
    std::string name(text::trim(station_callsign));
    if (name.empty()) return "korvale.cbr";
    // A slash in a portable callsign would be read as a directory separator in the file name.
    std::replace(name.begin(), name.end(), '/', '-');
    return name + ".cbr";
}

std::string write_cabrillo(std::span<const Qso> contacts, std::string_view contest, const CabrilloOptions& options,
                           const CountryOf& country_of) {
    std::vector<std::string> lines;
    const auto header = [&](std::string_view tag, std::string_view value) {
        lines.push_back(std::string(tag) + ": " + std::string(value));
    };
    const auto header_if = [&](std::string_view tag, const std::string& value) {
        if (!value.empty()) header(tag, value);
    };
    lines.emplace_back("START-OF-LOG: 3.0");
    header("CONTEST", trimmed_upper(contest));
    // CONTEST and CALLSIGN are written even when empty; the lines that go through header_if
    // disappear instead.
    header("CALLSIGN", contacts.empty() ? std::string() : trimmed_upper(contacts.front().station_callsign));
    header_if("LOCATION", clean_header_value(options.location, 32));
    const auto operator_category = category(options.category_operator, kOperatorValues);
    if (operator_category) header("CATEGORY-OPERATOR", *operator_category);
    if (auto v = category(options.category_assisted, kAssistedValues)) header("CATEGORY-ASSISTED", *v);
    if (auto v = category(options.category_band, kBandValues)) header("CATEGORY-BAND", *v);
    if (auto v = category(options.category_mode, kModeValues)) header("CATEGORY-MODE", *v);
    if (auto v = category(options.category_power, kPowerValues)) header("CATEGORY-POWER", *v);
    // An empty optional never equals the text, so without a valid operator category no transmitter
    // line is written.
    if (operator_category == "MULTI-OP")
        if (auto v = category(options.category_transmitter, kTransmitterValues)) header("CATEGORY-TRANSMITTER", *v);
    header_if("CATEGORY", clean_header_value(options.category, 75));
    if (!contacts.empty()) header_if("GRID-LOCATOR", trimmed_upper(contacts.front().my_gridsquare));
    header_if("CLUB", clean_header_value(options.club, 75));
    header_if("NAME", clean_header_value(options.name, 75));
    header_if("EMAIL", clean_header_value(options.email, 75));
    std::string operators;
    for (const std::string& call : cabrillo_operators(contacts)) {
        // Keeps each operator list to 75 bytes by starting another OPERATORS line: 68 bytes plus a
        // space and a 6-byte call make 75 and stay, 69 would make 76 and break. A single overlong
        // call still gets its own line.
        if (!operators.empty() && operators.size() + 1 + call.size() >= 76) {
            header("OPERATORS", operators);
            operators.clear();
        }
        if (!operators.empty()) operators.push_back(' ');
        operators.append(call);
    }
    // Writes the list still being filled when the loop ended; with no operators there is no line.
    header_if("OPERATORS", operators);
    header("CREATED-BY", kCreatedBy);
    for (const Qso& q : contacts) lines.push_back(cabrillo_qso_line(q, options, country_of));
    lines.emplace_back("END-OF-LOG:");
    std::string out;
    for (const std::string& line : lines) out.append(line).append("\r\n");
    return out;
}

CabrilloReply cabrillo_log(std::span<const Qso> current, std::string_view contest, std::string_view start,
                           const CabrilloOptions& options, const std::optional<std::string>& path,
                           const CountryOf& country_of) {
    const std::vector<Qso> contacts = handle_cabrillo(current, contest, start);
    // Thrown before anything is written, so an unknown session leaves the file at path alone. The
    // front() call further down also depends on this check.
    if (contacts.empty()) throw Error(tr(kNoContestContacts));
    CabrilloReply reply;
    reply.text = write_cabrillo(contacts, contest, options, country_of);
    reply.count = contacts.size();
    // Uses the same function and options as the QSO: lines, so the count matches the lines whose
    // exchange is blank.
    reply.unanswered = static_cast<std::uint64_t>(std::count_if(contacts.begin(), contacts.end(), [&](const Qso& q) {
        return cabrillo_received_exchange(q, options).empty();
    }));
    if (path) {
        try {
            files::write_atomic(*path, reply.text);
        } catch (const Error& e) {
            // A failed save throws away the finished text too: the caller gets the error, with the
            // system's one attached, and no reply.
            throw Error(format(kCannotSave, *path), e);
        }
    }
    // Filled in whether or not a path was given.
    reply.file_name = cabrillo_file_name(contacts.front().station_callsign);
    reply.path = path;
    return reply;
}

}  // namespace korvale::cabrillo
