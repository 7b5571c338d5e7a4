#pragma once
// The statistics page's summary of a log: contacts, callsigns and squares,
// years on the air, tables per year, band and mode, DXCC entities per band,
// squares and the farthest contact on 6 m and up, and confirmations per
// channel. Computed in one pass over the contact views, from its inputs
// alone (no store, no clock). Pinned by core/tests/statistics/statistics_test.cpp.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "json/json.hpp"
#include "model/locator.hpp"
#include "model/log_filter.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"

namespace korvale::statistics {

struct StatisticsYear {
    std::int32_t year = 0;
    std::uint64_t count = 0;
    bool operator==(const StatisticsYear&) const = default;
};

struct StatisticsBand {
    std::string band;                           // trimmed, lower case
    std::uint64_t cw = 0, phone = 0, data = 0;  // by mode group; the others in none
    std::uint64_t total = 0, today = 0;
    bool operator==(const StatisticsBand&) const = default;
};

struct StatisticsMode {
    std::string mode;  // trimmed, upper case
    std::uint64_t total = 0, today = 0;
    bool operator==(const StatisticsMode&) const = default;
};

struct OdxContact {
    std::uint32_t km = 0;
    std::string call;        // as stored
    std::string gridsquare;  // trimmed, letter case normalised
    std::string start_utc;   // as stored
    bool operator==(const OdxContact&) const = default;
};

struct StatisticsVhfBand {
    std::string band;
    std::uint64_t squares = 0;
    std::optional<OdxContact> odx;  // none while no contact on the band had a distance
    bool operator==(const StatisticsVhfBand&) const = default;
};

struct Confirmations {
    std::uint64_t confirmed = 0;  // through any channel
    std::uint64_t card = 0, lotw = 0, eqsl = 0, qrz = 0, file = 0;
    std::uint64_t cards_sent = 0, cards_awaited = 0;  // awaited: sent, no card back
    bool operator==(const Confirmations&) const = default;
};

enum class DxccState : std::uint8_t { worked, confirmed };
// Entity number (decimal text) -> band -> state.
using DxccBands = std::map<std::string, std::map<std::string, DxccState>>;

struct LogStatistics {
    std::uint64_t qsos = 0;
    std::uint64_t calls = 0;    // distinct, trimmed and upper-cased, no base-call reduction
    std::uint64_t squares = 0;  // distinct four-character squares
    std::uint32_t years_on_air = 0;
    std::vector<StatisticsYear> years;  // every year from the first to the last seen
    std::vector<StatisticsBand> bands;  // band table order, unknown bands after, by name
    std::uint64_t today = 0;
    std::vector<StatisticsMode> modes;  // largest total first, ties by name
    DxccBands dxcc;
    std::vector<StatisticsVhfBand> vhf;  // band table order
    Confirmations confirmations;
    bool operator==(const LogStatistics&) const = default;
};

// Counts contacts one at a time; the contacts' own locator stands in for
// the station's when it is given.
class StatisticsBuilder {
public:
    StatisticsBuilder(std::string_view station_locator, Date today);

    // One counted contact with its confirmation labels ("QRZ", "Plik").
    void add(const model::Qso& qso, std::span<const std::string> labels);
    LogStatistics finish() &&;

private:
    struct Vhf {
        std::set<std::string> squares;
        std::optional<OdxContact> odx;
    };

    std::optional<model::LatLon> station_point_;
    Date today_;
    std::string today_prefix_;
    LogStatistics out_;
    std::set<std::string> calls_, squares_;
    std::map<std::int32_t, std::uint64_t> years_;
    std::optional<std::string> earliest_start_;
    std::map<std::string, StatisticsBand> bands_;
    std::map<std::string, StatisticsMode> modes_;
    std::map<std::string, Vhf> vhf_;
};

// The statistics of the views that are live, that the whole filter admits
// (facets included) and whose current variant holds a contact, in view
// order. `new_ones` is any set-like container of contact ids (see
// LogFilterMatcher); `labels` are the log's confirmation labels; the station
// locator is the operating settings' own locator.
template <class NewOnes>
LogStatistics statistics(std::span<const model::SharedView> views, const model::LogFilter& filter,
                         const NewOnes& new_ones, const model::ConfirmationLabels& labels,
                         std::string_view station_locator, Date today) {
    const model::LogFilterMatcher matcher(filter);
    StatisticsBuilder builder(station_locator, today);
    for (const model::SharedView& view : views) {
        if (!model::is_live(*view) || !matcher.contact_matches(*view, new_ones, labels)) continue;
        const model::Qso* qso = model::current_qso(*view);
        if (qso == nullptr) continue;
        const auto it = labels.find(view->id);
        builder.add(*qso, it == labels.end() ? std::span<const std::string>{} : std::span(it->second));
    }
    return std::move(builder).finish();
}

constexpr auto json_record(json::type_t<StatisticsYear>) {
    return json::record<StatisticsYear>("StatisticsYear", json::field("year", &StatisticsYear::year),
                                        json::field("count", &StatisticsYear::count));
}

constexpr auto json_record(json::type_t<StatisticsBand>) {
    using B = StatisticsBand;
    return json::record<B>("StatisticsBand", json::field("band", &B::band), json::field("cw", &B::cw),
                           json::field("phone", &B::phone), json::field("data", &B::data),
                           json::field("total", &B::total), json::field("today", &B::today));
}

constexpr auto json_record(json::type_t<StatisticsMode>) {
    using M = StatisticsMode;
    return json::record<M>("StatisticsMode", json::field("mode", &M::mode), json::field("total", &M::total),
                           json::field("today", &M::today));
}

constexpr auto json_record(json::type_t<OdxContact>) {
    using O = OdxContact;
    return json::record<O>("OdxContact", json::field("km", &O::km), json::field("call", &O::call),
                           json::field("gridsquare", &O::gridsquare), json::field("start_utc", &O::start_utc));
}

constexpr auto json_record(json::type_t<StatisticsVhfBand>) {
    using V = StatisticsVhfBand;
    return json::record<V>("StatisticsVhfBand", json::field("band", &V::band), json::field("squares", &V::squares),
                           json::optional("odx", &V::odx));
}

constexpr auto json_record(json::type_t<Confirmations>) {
    using C = Confirmations;
    return json::record<C>("Confirmations", json::field("confirmed", &C::confirmed), json::field("card", &C::card),
                           json::field("lotw", &C::lotw), json::field("eqsl", &C::eqsl), json::field("qrz", &C::qrz),
                           json::field("file", &C::file), json::field("cards_sent", &C::cards_sent),
                           json::field("cards_awaited", &C::cards_awaited));
}

constexpr auto json_enum(json::type_t<DxccState>) {
    return json::enumeration<DxccState>({{DxccState::worked, "worked"}, {DxccState::confirmed, "confirmed"}});
}

constexpr auto json_record(json::type_t<LogStatistics>) {
    using L = LogStatistics;
    return json::record<L>("LogStatistics", json::field("qsos", &L::qsos), json::field("calls", &L::calls),
                           json::field("squares", &L::squares), json::field("years_on_air", &L::years_on_air),
                           json::field("years", &L::years), json::field("bands", &L::bands),
                           json::field("today", &L::today), json::field("modes", &L::modes),
                           json::field("dxcc", &L::dxcc), json::field("vhf", &L::vhf),
                           json::field("confirmations", &L::confirmations));
}

}  // namespace korvale::statistics
