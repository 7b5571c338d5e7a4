/*
 * Folds contacts one at a time into running counters, sets and ordered maps, then turns these into
 * the sorted tables of a LogStatistics. Totals, confirmations and the year and mode tables see
 * every contact given to add, which then returns early for one without a band, and later for one
 * off the VHF bands, so the later tables cover fewer contacts. Year, band, mode and VHF rows stay
 * in maps until finish moves them out, which makes finish the last call on a builder.
 */
#include "statistics/statistics.hpp"

#include <algorithm>
#include <charconv>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"
#include "model/contact_keys.hpp"
#include "model/operating.hpp"

namespace korvale::statistics {

namespace {

using model::Channel;

// The first four bytes as a signed decimal: an optional '+' or '-', then
// digits only.
std::optional<std::int32_t> year_of(std::string_view start_utc) {
    if (start_utc.size() < 4) return std::nullopt;
    std::string_view s = start_utc.substr(0, 4);
    const bool plus = s.front() == '+';
    if (plus) s.remove_prefix(1);
    // from_chars takes a leading '-' but no '+', so the plus is stripped by hand; without this
    // test "+-12" would pass as -12.
    if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
    std::int32_t year = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), year);
    // from_chars stops at the first non-digit without an error: "202-" yields 202 with the '-'
    // left over, and only the pointer test turns it down.
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size()) return std::nullopt;
    return year;
}

// Whole years from the date at the start of the text to today; 0 when the
// text gives no date or the difference is below one.
std::uint32_t years_since(std::string_view start_utc, Date today) {
    if (start_utc.size() < 10) return 0;
    const auto year = numbers::parse_unsigned<std::uint32_t>(start_utc.substr(0, 4));
    const auto month = numbers::parse_unsigned<std::uint32_t>(start_utc.substr(5, 2));
    const auto day = numbers::parse_unsigned<std::uint32_t>(start_utc.substr(8, 2));
    if (!year || !month || !day) return 0;
    // Signed 64-bit arithmetic lets a start year after today's go negative and end as 0 instead of
    // wrapping around.
    std::int64_t years = static_cast<std::int64_t>(today.year) - *year;
    // A year counts once its anniversary is reached: from 2010-06-15, the day 2024-06-14 gives 13
    // and 2024-06-15 gives 14.
    if (today.month < *month || (today.month == *month && today.day < *day)) --years;
    return years < 1 ? 0 : static_cast<std::uint32_t>(years);
}

bool card_sent(const model::Qso& qso) {
    const auto it = qso.fields.find("QSL_SENT");
    if (it == qso.fields.end()) return false;
    const std::string_view value = text::trim(it->second);
    return value == "Y" || value == "y";
}

}  // namespace

StatisticsBuilder::StatisticsBuilder(std::string_view station_locator, Date today)
    : station_point_(model::locator_center(station_locator)), today_(today), today_prefix_(format_date(today)) {}

void StatisticsBuilder::add(const model::Qso& qso, std::span<const std::string> labels) {
    ++out_.qsos;
    const bool today = qso.start_utc.starts_with(today_prefix_);
    const std::vector<std::string> squares = model::qso_grid_squares(qso);

    const bool card = model::qsl_field_received(Channel::card, qso, labels);
    const bool lotw = model::qsl_field_received(Channel::lotw, qso, labels);
    const bool eqsl = model::qsl_field_received(Channel::eqsl, qso, labels);
    const bool qrz = model::qsl_field_received(Channel::qrz, qso, labels);
    const bool file = model::qsl_field_received(Channel::qsl_file, qso, labels);
    // A contact confirmed by card and LoTW raises both channel counts but confirmed only once, so
    // the channels can add up to more than confirmed.
    const bool any = card || lotw || eqsl || qrz || file;
    Confirmations& c = out_.confirmations;
    c.card += card;
    c.lotw += lotw;
    c.eqsl += eqsl;
    c.qrz += qrz;
    c.file += file;
    c.confirmed += any;
    if (card_sent(qso)) {
        ++c.cards_sent;
        // Only a received card ends the wait; a confirmation through another channel leaves the
        // contact counted here.
        if (!card) ++c.cards_awaited;
    }

    calls_.insert(text::ascii_upper(text::trim(qso.call)));
    squares_.insert(squares.begin(), squares.end());
    if (const auto year = year_of(qso.start_utc)) ++years_[*year];
    // Starts are compared as text, which follows time as long as they are written year first at
    // fixed width.
    if (!earliest_start_ || qso.start_utc < *earliest_start_) earliest_start_ = qso.start_utc;
    out_.today += today;

    // " ssb" and "SSB" share one row; a blank mode gets none. The map copies the key, so the
    // string can still be moved into a new row.
    if (std::string mode = text::ascii_upper(text::trim(qso.mode)); !mode.empty()) {
        StatisticsMode& row = modes_[mode];
        if (row.mode.empty()) row.mode = std::move(mode);
        ++row.total;
        row.today += today;
    }

    std::string band = model::band_key(qso.band);
    if (band.empty()) return;
    StatisticsBand& row = bands_[band];
    if (row.band.empty()) row.band = band;
    ++row.total;
    row.today += today;
    // A mode in none of the three groups raises only the total, so cw, phone and data may add up
    // to less.
    const std::string_view group = model::mode_group_of(qso.mode);
    if (group == "CW")
        ++row.cw;
    else if (group == "PHONE")
        ++row.phone;
    else if (group == "DATA")
        ++row.data;

    // try_emplace leaves an existing state alone, so an unconfirmed contact after a confirmed one
    // on the same band does not set it back to worked.
    if (const auto entity = model::qso_dxcc(qso)) {
        // worked on first sight; once confirmed it stays so
        DxccState& state = out_.dxcc[*entity].try_emplace(band, DxccState::worked).first->second;
        if (any) state = DxccState::confirmed;
    }

    if (!model::is_vhf_band(band)) return;
    Vhf& vhf = vhf_[band];
    // Squares are added before the locator tests below, so a contact without a distance still
    // counts here.
    vhf.squares.insert(squares.begin(), squares.end());
    // The station's point is used only when the contact's own locator is blank; one that is given
    // but yields no point means no distance.
    const std::optional<model::LatLon> own =
        text::trim(qso.my_gridsquare).empty() ? station_point_ : model::locator_center(qso.my_gridsquare);
    if (!own) return;
    const std::optional<model::LatLon> remote = model::locator_center(qso.gridsquare);
    if (!remote) return;
    const std::uint32_t km = model::distance_km(*own, *remote);
    // on equal distances the contact met first stays
    if (vhf.odx && km <= vhf.odx->km) return;
    vhf.odx = OdxContact{km, qso.call, model::normalize_grid_case(text::trim(qso.gridsquare)), qso.start_utc};
}

LogStatistics StatisticsBuilder::finish() && {
    LogStatistics out = std::move(out_);
    out.calls = calls_.size();
    out.squares = squares_.size();
    // Years without contacts are filled in with 0: contacts in 2019 and 2022 only give four rows,
    // those of 2020 and 2021 empty.
    if (!years_.empty())
        for (std::int64_t y = years_.begin()->first; y <= years_.rbegin()->first; ++y) {
            const auto it = years_.find(static_cast<std::int32_t>(y));
            out.years.push_back({static_cast<std::int32_t>(y), it == years_.end() ? 0 : it->second});
        }
    if (earliest_start_) out.years_on_air = years_since(*earliest_start_, today_);

    for (auto& entry : bands_) out.bands.push_back(std::move(entry.second));
    // The rows arrive in byte order of their names, and the stable sort keeps that order wherever
    // the comparison finds two equal.
    std::stable_sort(out.bands.begin(), out.bands.end(), [](const StatisticsBand& a, const StatisticsBand& b) {
        return model::band_position_then_text_less(a.band, b.band);
    });
    for (auto& entry : modes_) out.modes.push_back(std::move(entry.second));
    // the rows came in byte order of their names
    std::stable_sort(out.modes.begin(), out.modes.end(),
                     [](const StatisticsMode& a, const StatisticsMode& b) { return a.total > b.total; });
    for (auto& [band, vhf] : vhf_) out.vhf.push_back({band, vhf.squares.size(), std::move(vhf.odx)});
    std::stable_sort(out.vhf.begin(), out.vhf.end(), [](const StatisticsVhfBand& a, const StatisticsVhfBand& b) {
        return model::band_position_less(a.band, b.band);
    });
    return out;
}

}  // namespace korvale::statistics
