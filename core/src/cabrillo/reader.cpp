#include "cabrillo/reader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "cabrillo/messages.hpp"
#include "cabrillo/writer.hpp"
#include "model/bands.hpp"
#include "model/locator.hpp"

namespace korvale::cabrillo {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_digit); }

std::string_view skip_byte_order_marks(std::string_view text) {
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

// Lines split at LF, one CR before it removed.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

std::optional<std::string_view> band_of_label(std::string_view token) {
    for (const BandLabel& row : kBandLabels)
        if (text::ascii_iequals(row.label, token)) return row.band;
    return std::nullopt;
}

// A kHz token ("14025", "7012.5") as MHz with six decimals; none when it is
// not digits with at most three decimals. Done on the digits, so no length
// of token can overflow.
std::optional<std::string> mhz_of_khz(std::string_view token) {
    const auto dot = token.find('.');
    std::string whole(token.substr(0, dot));
    const std::string_view decimals = dot == std::string_view::npos ? std::string_view{} : token.substr(dot + 1);
    if (!all_digits(whole) || decimals.size() > 3 || !std::all_of(decimals.begin(), decimals.end(), is_digit))
        return std::nullopt;
    if (whole.size() < 3) whole.insert(0, 3 - whole.size(), '0');
    std::string mhz = whole.substr(0, whole.size() - 3);
    const std::size_t lead = mhz.find_first_not_of('0');
    mhz = lead == std::string::npos ? "0" : mhz.substr(lead);
    std::string hz(decimals);
    hz.resize(3, '0');
    return mhz + "." + whole.substr(whole.size() - 3) + hz;
}

std::optional<std::string_view> adif_mode_of(std::string_view upper) {
    if (upper == "CW") return "CW";
    if (upper == "PH") return "SSB";
    if (upper == "FM") return "FM";
    if (upper == "RY") return "RTTY";
    if (upper == "DG") return "DATA";
    return std::nullopt;
}

bool is_report_shaped(std::string_view t) {
    if (t.size() != 2 && t.size() != 3) return false;
    if (t[0] < '1' || t[0] > '5') return false;
    return std::all_of(t.begin() + 1, t.end(), [](char c) { return c >= '1' && c <= '9'; });
}

// The report is the first of at least two tokens when it has a report's
// shape: two or three digits, the first 1 to 5 and the others 1 to 9. In the
// length its mode gives it ("59" on phone, "599" on CW and the digital
// modes) the shape alone makes it the report. In the other length it is the
// report only when the next token is a serial ("59 15 JO91" on CW, "599 007"
// on phone, "59 007" on RTTY), and otherwise the serial itself: a CW
// exchange "12 CT" is serial 12 and section CT, "12 U 71 MDC" serial 12,
// precedence U, check 71 and section MDC, and taking the 12 as a report
// would lose the serial. A line without a mode takes either length.
bool is_report(std::span<const std::string_view> tokens, std::optional<std::string_view> mode) {
    if (tokens.size() < 2 || !is_report_shaped(tokens.front())) return false;
    if (!mode || tokens.front().size() == (model::mode_group_of(*mode) == "PHONE" ? 2u : 3u)) return true;
    return all_digits(tokens[1]);
}

std::optional<std::string_view> mode_of(const adif::Record& record) {
    const auto mode = record.find("MODE");
    return mode == record.end() ? std::nullopt : std::optional<std::string_view>(mode->second);
}

std::string_view contest_of(const adif::Record& record) {
    const auto contest = record.find("CONTEST_ID");
    return contest == record.end() ? std::string_view{} : std::string_view(contest->second);
}

// ARRL Sweepstakes exchanges carry no report: serial, precedence, check (the
// year first licensed) and section, "12 U 71 MDC".
bool is_sweepstakes(std::string_view contest) { return contest == "ARRL-SS" || contest.starts_with("ARRL-SS-"); }

template <std::size_t N>
bool is_one_of(std::string_view contest, const std::string_view (&names)[N]) {
    return std::find(std::begin(names), std::end(names), contest) != std::end(names);
}

// How the exchanges of a contest the reader knows open (the CONTEST_ID is
// upper case already); none for any other, whose columns are judged by their
// look. A known contest needs no look: its serials may repeat (a short log,
// or transmitters that each count their own) and its reports may rise or
// take an odd value, and either would mislead the look.
std::optional<ExchangeOpening> opening_by_name(std::string_view contest) {
    // A serial and no report: the state QSO parties that send a number
    // first, the NA Sprint, the CWops CW Open and Sweepstakes.
    static constexpr std::string_view kSerialFirst[] = {"CA-QSO-PARTY", "CQP",          "PA-QSO-PARTY", "VA-QSO-PARTY",
                                                        "OH-QSO-PARTY", "MI-QSO-PARTY", "CWOPS-CWOPEN", "CW-OPEN"};
    // A report first: the New England QSO Party (report and place) and the
    // DX contests (report and zone, power, place or serial).
    static constexpr std::string_view kReportFirst[] = {"NEQP",        "CQ-WW-CW",   "CQ-WW-SSB",
                                                        "CQ-WW-RTTY",  "CQ-WPX-CW",  "CQ-WPX-SSB",
                                                        "CQ-WPX-RTTY", "ARRL-DX-CW", "ARRL-DX-SSB"};
    if (contest.starts_with("NA-SPRINT") || is_sweepstakes(contest) || is_one_of(contest, kSerialFirst))
        return ExchangeOpening::serial;
    if (is_one_of(contest, kReportFirst)) return ExchangeOpening::report;
    return std::nullopt;
}

// Where the exchange is known to open with a report, the first of two or
// more tokens is the report when it is two or three digits opening with a
// readability of 1 to 5, whatever the mode's length or an odd strength
// ("50") would say of it; a number padded with a 0 is none.
bool is_report_in_its_place(std::span<const std::string_view> tokens) {
    const std::string_view t = tokens.empty() ? std::string_view{} : tokens.front();
    return tokens.size() >= 2 && (t.size() == 2 || t.size() == 3) && all_digits(t) && t[0] >= '1' && t[0] <= '5';
}

bool is_precedence(std::string_view t) { return t.size() == 1 && is_letter(t[0]); }
bool is_check(std::string_view t) { return t.size() == 2 && all_digits(t); }
bool is_section(std::string_view t) {
    return t.size() >= 2 && t.size() <= 3 && std::all_of(t.begin(), t.end(), is_letter);
}

// ADIF has the received precedence and check, and the section of both ends;
// the sent precedence and check stay in STX_STRING only.
void sweepstakes_fields(std::span<const std::string_view> tokens, bool sent, adif::Record& record) {
    if (tokens.size() != 4 || !all_digits(tokens[0]) || !is_precedence(tokens[1]) || !is_check(tokens[2]) ||
        !is_section(tokens[3]))
        return;
    if (!sent) {
        record["PRECEDENCE"] = text::ascii_upper(tokens[1]);
        record["CHECK"] = std::string(tokens[2]);
    }
    record[sent ? "MY_ARRL_SECT" : "ARRL_SECT"] = text::ascii_upper(tokens[3]);
}

bool is_exchange_locator(std::string_view t) {
    if ((t.size() != 4 && t.size() != 6) || !model::is_field_and_square(t)) return false;
    return t.size() == 4 || (is_letter(t[4]) && is_letter(t[5]));
}

// One QSO: line's value in its parts; none when it is too short.
struct Parts {
    std::vector<std::string_view> tokens;  // the transmitter set aside
    std::optional<std::string_view> transmitter;
    std::size_t k = 0;  // tokens of the sent exchange

    std::span<const std::string_view> sent() const { return std::span(tokens).subspan(5, k); }
    std::span<const std::string_view> received() const { return std::span(tokens).subspan(6 + k); }
    std::string_view worked() const { return tokens[5 + k]; }
};

std::optional<Parts> parts_of(std::string_view value) {
    Parts p{text::split_white_space(value), std::nullopt, 0};
    if (p.tokens.size() < 7) return std::nullopt;
    if (p.tokens.size() % 2 == 1 && p.tokens.back().size() <= 2 && all_digits(p.tokens.back())) {
        p.transmitter = p.tokens.back();
        p.tokens.pop_back();
    }
    p.k = (p.tokens.size() - 6) / 2;
    return p;
}

// Whether one side's exchange opens with a report or a serial, judged from
// that side's first token over the whole log. Only the first tokens that
// could be either count: all digits, at least one more token after them.
//
// Reports are mostly followed by a number (599 14, 59 001 JO91), which
// serials in these exchanges are not (113 MA, 12 U 71 MDC, 1 BOB OR), and
// otherwise take one or two values over the log (599, and 59 on phone):
// when half of the report-shaped first tokens have a number after them, or
// one or two repeated values fill half of them, the column holds reports and
// each line reads as its own shape says. Serials run through values no
// report can have (1 to 10, a 0 anywhere, 600 and more, a CW 12): when at
// least a tenth of the column is such, it holds serials, and so does the
// report-shaped rest (a CW 113, a phone 17). So does a column whose values
// rise from line to line as the log's own serials do, even one begun at 111
// that never shows a 0. A tiny log may show nothing on one side (a single
// received 113): a side that shows no reports follows the other side's
// serials, since a contest's exchanges open alike on both ends. The look
// serves only logs of contests the reader does not know (opening_by_name).
class Column {
public:
    void add(std::span<const std::string_view> tokens, std::string_view mode) {
        if (tokens.size() < 2 || !all_digits(tokens.front())) return;
        ++count_;
        const std::string_view t = tokens.front();
        if (!is_report(tokens, mode)) ++odd_;
        // Long runs of digits compare by length first.
        const std::string_view digits = t.substr(std::min(t.find_first_not_of('0'), t.size() - 1));
        if (count_ > 1 && (digits.size() != last_.size() ? digits.size() > last_.size() : digits > last_)) ++rises_;
        last_ = digits;
        if (!is_report_shaped(t)) return;
        ++shaped_;
        if (all_digits(tokens[1])) ++paired_;
        unsigned value = 0;
        for (const char c : t) value = value * 10 + static_cast<unsigned>(c - '0');
        ++times_[value];
    }

    struct Verdict {
        bool reports = false, serials = false;
    };
    Verdict verdict() const {
        std::size_t first = 0, second = 0;
        for (const std::uint32_t n : times_) {
            if (n < 2) continue;
            if (n > first)
                second = std::exchange(first, n);
            else if (n > second)
                second = n;
        }
        Verdict v;
        v.reports = shaped_ > 0 && (2 * paired_ >= shaped_ || 2 * (first + second) >= shaped_);
        const std::size_t steps = count_ == 0 ? 0 : count_ - 1;
        v.serials =
            !v.reports && count_ > 0 && (10 * odd_ >= count_ || (steps >= kRisingSteps && 10 * rises_ >= 9 * steps));
        return v;
    }

private:
    // Reports rise this often in a row by chance too rarely to count.
    static constexpr std::size_t kRisingSteps = 4;
    std::size_t count_ = 0, odd_ = 0, rises_ = 0, shaped_ = 0, paired_ = 0;
    std::string_view last_;
    std::array<std::uint32_t, 600> times_{};  // report-shaped values are 11 to 599
};

bool opens_with_report(std::span<const std::string_view> tokens, ExchangeOpening opening, const adif::Record& record) {
    switch (opening) {
        case ExchangeOpening::as_its_shape_says: return is_report(tokens, mode_of(record));
        case ExchangeOpening::report: return is_report_in_its_place(tokens);
        case ExchangeOpening::serial: break;
    }
    return false;
}

struct Columns {
    Column::Verdict sent, received;
};

ExchangeOpening opening_of(Column::Verdict side, Column::Verdict other, std::optional<ExchangeOpening> named) {
    if (named) return *named;
    if (side.reports) return ExchangeOpening::as_its_shape_says;
    return side.serials || other.serials ? ExchangeOpening::serial : ExchangeOpening::as_its_shape_says;
}

struct Line {
    adif::AdifRead& out;
    const adif::Record& header;
    std::string_view station_callsign;
    const Columns& columns;
    std::size_t number;

    void issue(std::string reason, std::optional<std::string> call) {
        out.skipped.push_back(adif::SkippedRecord{number, std::move(call), std::move(reason)});
    }

    void read(std::string_view value) {
        const std::optional<Parts> parts = parts_of(value);
        if (!parts) {
            issue("QSO: line is too short", std::nullopt);
            return;
        }
        const std::vector<std::string_view>& tokens = parts->tokens;
        const std::string worked = text::ascii_upper(parts->worked());

        adif::Record record;
        const std::string_view freq = tokens[0];
        if (auto band = band_of_label(freq)) {
            record["BAND"] = std::string(*band);
        } else if (auto mhz = mhz_of_khz(freq)) {
            record["FREQ"] = std::move(*mhz);
        } else {
            issue("unknown frequency " + std::string(freq), worked);
            return;
        }
        const std::string mode = text::ascii_upper(tokens[1]);
        const auto adif_mode = adif_mode_of(mode);
        if (!adif_mode) {
            issue("unknown Cabrillo mode " + mode, worked);
            return;
        }
        record["MODE"] = std::string(*adif_mode);
        std::string date(tokens[2]);
        std::erase(date, '-');
        record["QSO_DATE"] = std::move(date);
        record["TIME_ON"] = std::string(tokens[3]);
        record["STATION_CALLSIGN"] = text::ascii_upper(tokens[4]);
        record["CALL"] = worked;
        if (const auto it = header.find("CONTEST"); it != header.end())
            record["CONTEST_ID"] = text::ascii_upper(it->second);
        if (const auto it = header.find("OPERATORS"); it != header.end()) {
            std::vector<std::string_view> calls;
            std::string_view rest = it->second;
            while (true) {
                const auto sep = rest.find_first_of(" ,");
                std::string_view piece = rest.substr(0, sep);
                while (piece.starts_with('@')) piece.remove_prefix(1);
                if (!piece.empty()) calls.push_back(piece);
                if (sep == std::string_view::npos) break;
                rest.remove_prefix(sep + 1);
            }
            if (calls.size() == 1) record["OPERATOR"] = text::ascii_upper(calls.front());
        }
        if (const auto it = header.find("GRID-LOCATOR"); it != header.end()) {
            const std::string_view grid = text::trim(it->second);
            if (model::is_grid_locator(grid)) record["MY_GRIDSQUARE"] = std::string(grid);
        }
        const std::optional<ExchangeOpening> named = opening_by_name(contest_of(record));
        cabrillo_exchange_fields(parts->sent(), ExchangeSide::sent, record,
                                 opening_of(columns.sent, columns.received, named));
        cabrillo_exchange_fields(parts->received(), ExchangeSide::received, record,
                                 opening_of(columns.received, columns.sent, named));
        if (parts->transmitter) record["APP_KORVALE_CABRILLO_TX"] = std::string(*parts->transmitter);

        const bool four_digits = record["TIME_ON"].size() == 4;
        auto qso = adif::adif_record_to_qso(std::move(record), station_callsign);
        if (!qso) {
            issue(qso.error().full_text(), worked);
            return;
        }
        out.contacts.push_back(std::move(*qso));
        out.four_digit_times.push_back(four_digits);
    }
};

// A line's tag and value; none for a line without ":".
std::optional<std::pair<std::string, std::string_view>> tagged(std::string_view raw) {
    const std::string_view line = text::trim(raw);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return std::pair{text::ascii_upper(text::trim(line.substr(0, colon))), line.substr(colon + 1)};
}

bool is_contact_tag(std::string_view tag) { return tag == "QSO" || tag == "X-QSO"; }

Columns columns_of(const std::vector<std::string_view>& lines) {
    Column sent, received;
    for (std::string_view raw : lines) {
        const auto line = tagged(raw);
        if (!line || !is_contact_tag(line->first)) continue;
        const std::optional<Parts> parts = parts_of(line->second);
        if (!parts) continue;
        const auto mode = adif_mode_of(text::ascii_upper(parts->tokens[1]));
        if (!mode) continue;
        sent.add(parts->sent(), *mode);
        received.add(parts->received(), *mode);
    }
    return {sent.verdict(), received.verdict()};
}

}  // namespace

bool detect_cabrillo(std::string_view text) {
    for (std::string_view line : lines_of(skip_byte_order_marks(text))) {
        if (text::trim(line).empty()) continue;
        return text::ascii_upper(line.substr(0, 13)) == "START-OF-LOG:";
    }
    return false;
}

void cabrillo_exchange_fields(std::span<const std::string_view> tokens, ExchangeSide side, adif::Record& record,
                              ExchangeOpening opening) {
    if (tokens.empty()) return;
    const bool sent = side == ExchangeSide::sent;
    const bool sweepstakes = is_sweepstakes(contest_of(record));
    if (!sweepstakes && opens_with_report(tokens, opening, record)) {
        record[sent ? "RST_SENT" : "RST_RCVD"] = std::string(tokens.front());
        tokens = tokens.subspan(1);
    }
    const auto serial = std::find_if(tokens.begin(), tokens.end(), all_digits);
    if (serial != tokens.end()) {
        const std::size_t lead = serial->find_first_not_of('0');
        record[sent ? "STX" : "SRX"] = lead == std::string_view::npos ? "0" : std::string(serial->substr(lead));
    }
    const auto locator = std::find_if(tokens.begin(), tokens.end(), is_exchange_locator);
    if (locator != tokens.end()) record.try_emplace(sent ? "MY_GRIDSQUARE" : "GRIDSQUARE", *locator);
    std::string whole;
    for (std::string_view t : tokens) {
        if (!whole.empty()) whole.push_back(' ');
        whole.append(t);
    }
    record[sent ? "STX_STRING" : "SRX_STRING"] = std::move(whole);
    if (sweepstakes) sweepstakes_fields(tokens, sent, record);
}

adif::AdifRead read_cabrillo(std::string_view text, std::string_view station_callsign) {
    adif::AdifRead out;
    std::size_t qso_lines = 0;
    const std::vector<std::string_view> lines = lines_of(skip_byte_order_marks(text));
    const Columns columns = columns_of(lines);
    for (std::string_view raw : lines) {
        const auto line = tagged(raw);
        if (!line) continue;
        const auto& [tag, value] = *line;
        if (is_contact_tag(tag)) {
            Line{out, out.header, station_callsign, columns, ++qso_lines}.read(value);
            continue;
        }
        const std::string_view trimmed = text::trim(value);
        if (trimmed.empty()) continue;
        auto [it, fresh] = out.header.try_emplace(tag, trimmed);
        if (!fresh) it->second.append(" ").append(trimmed);
    }
    if (qso_lines == 0) throw Error(tr(kNoQsoLines));
    return out;
}

}  // namespace korvale::cabrillo
