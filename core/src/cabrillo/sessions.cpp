/*
 * Groups contacts into contest sessions, suggests header categories for each, and picks out the
 * contacts of one chosen session. Both handlers rebuild the sessions through group_sessions, so
 * nothing is kept between calls, and a session is found again by its contest and the start text of
 * its first contact. The grouping sorts first, which lets one pass compare each contact with the
 * one before it. Suggestions take band labels, mode codes and operators from the writer's
 * functions, so they agree with the log it writes.
 */
#include "cabrillo/sessions.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "base/text.hpp"
#include "base/time.hpp"
#include "cabrillo/writer.hpp"
#include "model/bands.hpp"

namespace korvale::cabrillo {
namespace {

using model::Qso;

// A gap of exactly 86,400 seconds still continues a session; 86,401 starts a new one.
constexpr std::int64_t kSessionGapSeconds = 86'400;

// Unreadable times count as 0 seconds.
std::int64_t seconds_of(std::string_view utc) {
    const auto t = parse_rfc3339(utc);
    return t ? t->utc.seconds : 0;
}

// Borrows the contact from the caller's span, so a Pair must not outlive it.
struct Pair {
    std::string contest;
    const Qso* qso;
};

// Sessions with their contacts, in the order of the grouping (contest, then
// start); the suggestions are not filled.
std::vector<ContestSession> group_sessions(std::span<const Qso> contacts) {
    std::vector<Pair> pairs;
    for (const Qso& q : contacts)
        if (auto id = qso_contest_id(q)) pairs.push_back(Pair{std::move(*id), &q});
    // The pass below needs each contest in one block and in time order. Start times are compared
    // as text, and contacts with equal starts keep their log order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
        if (a.contest != b.contest) return a.contest < b.contest;
        return a.qso->start_utc < b.qso->start_utc;
    });
    std::vector<ContestSession> sessions;
    std::int64_t last_end = 0;
    for (const Pair& p : pairs) {
        const std::int64_t start = seconds_of(p.qso->start_utc);
        // The gap runs from the previous contact, not from the session's start: contacts at hours
        // 0, 20 and 40 make one session.
        if (!sessions.empty() && sessions.back().contest == p.contest && start - last_end <= kSessionGapSeconds) {
            ContestSession& s = sessions.back();
            s.end = p.qso->start_utc;
            ++s.count;
            s.contacts.push_back(*p.qso);
        } else {
            ContestSession s;
            s.contest = p.contest;
            s.start = p.qso->start_utc;
            s.end = p.qso->start_utc;
            s.count = 1;
            s.station = p.qso->station_callsign;
            s.contacts.push_back(*p.qso);
            sessions.push_back(std::move(s));
        }
        last_end = start;
    }
    return sessions;
}

void newest_first(std::vector<ContestSession>& sessions) {
    // Being stable, this leaves sessions with the same start in contest order.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const ContestSession& a, const ContestSession& b) { return a.start > b.start; });
}

// CATEGORY-BAND names these bands; the others of the band table have no
// category of their own.
std::optional<std::string> category_band_of(std::string_view band) {
    for (const model::Band& row : model::BandTable) {
        if (!model::same_band(row.name, band)) continue;
        static constexpr std::string_view kHf[] = {"160m", "80m", "40m", "20m", "15m", "10m", "6m", "4m", "2m"};
        // These names must be tried before the labels: 6m has to give "6M", while its label is
        // "50", which is no CATEGORY-BAND value. A band such as 70cm falls through to its label,
        // "432".
        for (std::string_view hf : kHf)
            if (row.name == hf) return text::ascii_upper(hf);
        if (auto label = band_label(row.name)) return std::string(*label);
        return std::nullopt;
    }
    return std::nullopt;
}

std::string_view category_mode_of(std::string_view mode) {
    const std::string_view code = cabrillo_mode_code(mode);
    if (code == "PH") return "SSB";
    if (code == "RY") return "RTTY";
    if (code == "DG") return "DIGI";
    return code;
}

// A positive finite power in watts, a comma read as the decimal point.
std::optional<double> power_of(const Qso& q) {
    const auto it = q.fields.find("TX_PWR");
    if (it == q.fields.end()) return std::nullopt;
    std::string s(text::trim(it->second));
    std::replace(s.begin(), s.end(), ',', '.');
    std::string_view v = s;
    // from_chars accepts no leading plus, so one is dropped here; a second sign is then refused.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty() || v.front() == '+' || v.front() == '-') return std::nullopt;
    double d = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d);
    // The whole text must be a number, so "100W" counts as no power.
    if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
    if (!std::isfinite(d) || d <= 0) return std::nullopt;
    return d;
}

}  // namespace

std::optional<std::string> qso_contest_id(const Qso& q) {
    const auto it = q.fields.find("CONTEST_ID");
    if (it == q.fields.end()) return std::nullopt;
    const std::string_view id = text::trim(it->second);
    if (id.empty()) return std::nullopt;
    return text::ascii_upper(id);
}

Suggested suggest_cabrillo_header(std::span<const Qso> contacts, const CountryOf& country_of) {
    // A band without a category goes in as an empty entry, so 20m together with such a band counts
    // as two and gives "ALL".
    std::set<std::optional<std::string>> bands;
    // The views stay valid because category_mode_of returns only string literals.
    std::set<std::string_view> modes;
    std::optional<double> power;
    for (const Qso& q : contacts) {
        bands.insert(category_band_of(q.band));
        modes.insert(category_mode_of(q.mode));
        if (auto p = power_of(q)) power = std::max(power.value_or(0.0), *p);
    }
    Suggested s;
    const std::size_t operators = cabrillo_operators(contacts).size();
    s.category_operator = operators == 0 ? "" : operators == 1 ? "SINGLE-OP" : "MULTI-OP";
    s.category_band = bands.size() == 1 && bands.begin()->has_value() ? **bands.begin() : "ALL";
    if (modes.size() == 1)
        s.category_mode = std::string(*modes.begin());
    else if (modes.size() > 1)
        s.category_mode = "MIXED";
    // The highest power of the session decides: 5 W gives QRP, 5.5 W and 100 W give LOW, 101 W
    // gives HIGH.
    if (power) s.category_power = *power <= 5 ? "QRP" : *power <= 100 ? "LOW" : "HIGH";
    if (!contacts.empty() && country_of) {
        if (const auto country = country_of(contacts.front().station_callsign)) {
            const std::uint16_t e = country->dxcc;
            // For these four entities the location stays empty, leaving the choice to the
            // operator.
            if (e != 1 && e != 6 && e != 110 && e != 291) s.location = "DX";
        }
    }
    return s;
}

std::vector<ContestSession> handle_contest_sessions(std::span<const Qso> contacts, const CountryOf& country_of) {
    std::vector<ContestSession> sessions = group_sessions(contacts);
    for (ContestSession& s : sessions) s.suggested = suggest_cabrillo_header(s.contacts, country_of);
    newest_first(sessions);
    return sessions;
}

std::vector<Qso> handle_cabrillo(std::span<const Qso> current, std::string_view contest, std::string_view start) {
    std::vector<ContestSession> sessions = group_sessions(current);
    newest_first(sessions);
    const std::string_view wanted = text::trim(contest);
    const auto session = std::find_if(sessions.begin(), sessions.end(), [&](const ContestSession& s) {
        return text::ascii_iequals(s.contest, wanted) && s.start == start;
    });
    if (session == sessions.end()) return {};
    std::vector<Qso> out;
    for (const Qso& q : current) {
        const auto id = qso_contest_id(q);
        // Both ends are inclusive, so the first and last contacts belong to the result.
        if (id && *id == session->contest && q.start_utc >= session->start && q.start_utc <= session->end)
            out.push_back(q);
    }
    std::stable_sort(out.begin(), out.end(), [](const Qso& a, const Qso& b) { return a.start_utc < b.start_utc; });
    return out;
}

}  // namespace korvale::cabrillo
