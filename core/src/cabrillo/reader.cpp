#include "cabrillo/reader.hpp"

#include <algorithm>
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

// The report is the first of at least two tokens when it has a report's
// shape: two or three digits, the first 1 to 5 and the others 1 to 9. In the
// length its mode gives it ("59" on phone, "599" on CW and the digital
// modes) the shape alone makes it the report. In the other length it is the
// report only when the next token is a serial ("59 15 JO91" on CW, "599 007"
// on phone, "59 007" on RTTY), and otherwise the serial itself: a CW
// exchange "12 CT" is serial 12 and section CT, "12 U 71 MDC" serial 12,
// precedence U, check 71 and section MDC, and taking the 12 as a report
// would lose the serial. A record without a mode takes either length.
bool is_report(std::span<const std::string_view> tokens, const adif::Record& record) {
    if (tokens.size() < 2) return false;
    const std::string_view t = tokens.front();
    if (t.size() != 2 && t.size() != 3) return false;
    if (t[0] < '1' || t[0] > '5') return false;
    if (!std::all_of(t.begin() + 1, t.end(), [](char c) { return c >= '1' && c <= '9'; })) return false;
    const auto mode = record.find("MODE");
    if (mode == record.end() || t.size() == (model::mode_group_of(mode->second) == "PHONE" ? 2u : 3u)) return true;
    return all_digits(tokens[1]);
}

// ARRL Sweepstakes exchanges carry no report: serial, precedence, check (the
// year first licensed) and section, "12 U 71 MDC".
bool is_sweepstakes(const adif::Record& record) {
    const auto contest = record.find("CONTEST_ID");
    return contest != record.end() && (contest->second == "ARRL-SS-CW" || contest->second == "ARRL-SS-SSB");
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

struct Line {
    adif::AdifRead& out;
    const adif::Record& header;
    std::string_view station_callsign;
    std::size_t number;

    void issue(std::string reason, std::optional<std::string> call) {
        out.skipped.push_back(adif::SkippedRecord{number, std::move(call), std::move(reason)});
    }

    void read(std::string_view value) {
        std::vector<std::string_view> tokens = text::split_white_space(value);
        if (tokens.size() < 7) {
            issue("QSO: line is too short", std::nullopt);
            return;
        }
        std::optional<std::string_view> transmitter;
        if (tokens.size() % 2 == 1 && tokens.back().size() <= 2 && all_digits(tokens.back())) {
            transmitter = tokens.back();
            tokens.pop_back();
        }
        const std::size_t k = (tokens.size() - 6) / 2;
        const std::string worked = text::ascii_upper(tokens[5 + k]);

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
        const std::span<const std::string_view> all(tokens);
        cabrillo_exchange_fields(all.subspan(5, k), ExchangeSide::sent, record);
        cabrillo_exchange_fields(all.subspan(6 + k), ExchangeSide::received, record);
        if (transmitter) record["APP_KORVALE_CABRILLO_TX"] = std::string(*transmitter);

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

}  // namespace

bool detect_cabrillo(std::string_view text) {
    for (std::string_view line : lines_of(skip_byte_order_marks(text))) {
        if (text::trim(line).empty()) continue;
        return text::ascii_upper(line.substr(0, 13)) == "START-OF-LOG:";
    }
    return false;
}

void cabrillo_exchange_fields(std::span<const std::string_view> tokens, ExchangeSide side, adif::Record& record) {
    if (tokens.empty()) return;
    const bool sent = side == ExchangeSide::sent;
    const bool sweepstakes = is_sweepstakes(record);
    if (!sweepstakes && is_report(tokens, record)) {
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
    for (std::string_view raw : lines_of(skip_byte_order_marks(text))) {
        const std::string_view line = text::trim(raw);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string tag = text::ascii_upper(text::trim(line.substr(0, colon)));
        const std::string_view value = line.substr(colon + 1);
        if (tag == "QSO" || tag == "X-QSO") {
            Line{out, out.header, station_callsign, ++qso_lines}.read(value);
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
