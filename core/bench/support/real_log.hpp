#pragma once
// A generated log that reads like one operator's years on the air: calls
// from real prefixes (so the country table knows them) worked again and
// again by a long-tailed law, the bands and modes of HF and VHF at their
// usual frequencies, a denser log in the later years and a few contacts
// today, contest weekends, a portable profile with park references, and
// paper, LoTW and eQSL confirmations on the older contacts. Each station
// keeps its name, town and square from contact to contact. The same seed
// and "now" give the same log, in time order.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "cty/callsign_country.hpp"
#include "model/qso.hpp"

namespace korvale::bench {

struct RealLogStation {
    std::string call;
    std::string name;
    std::string qth;
    std::string square;  // six characters, or empty when the station never gave one
};

class RealLogGenerator {
public:
    static constexpr std::string_view kOwner = "SP5ABC";
    static constexpr std::string_view kHome = "KO02md";

    // `now` in seconds since 1970; the log runs from 2012 up to it.
    RealLogGenerator(std::uint32_t seed, std::int64_t now, std::size_t stations = 30'000) : rng_(seed), now_(now) {
        std::set<std::string> seen;
        while (pool_.size() < stations) {
            RealLogStation s = station();
            if (seen.insert(s.call).second) pool_.push_back(std::move(s));
        }
    }

    // The stations by how often they come up: the first is the busiest.
    const std::vector<RealLogStation>& stations() const { return pool_; }

    // A call from the same prefixes that the pool does not hold.
    std::string unworked_call() {
        for (;;) {
            std::string call = station().call;
            if (std::none_of(pool_.begin(), pool_.end(), [&](const RealLogStation& s) { return s.call == call; }))
                return call;
        }
    }

    // n contacts in time order; the last few are today's, before `now`.
    std::vector<model::Qso> log(std::size_t n) {
        std::vector<model::Qso> out;
        out.reserve(n);
        const std::size_t today = std::min<std::size_t>(n, 40);
        const std::int64_t midnight = now_ - now_ % 86'400;
        for (std::size_t i = 0; i < n; ++i) {
            std::int64_t at;
            if (i < today)
                at = midnight + static_cast<std::int64_t>(between(0, static_cast<std::uint64_t>(now_ - midnight)));
            else
                at = kStart + static_cast<std::int64_t>(std::sqrt(unit()) * static_cast<double>(midnight - kStart));
            out.push_back(contact(at));
        }
        std::sort(out.begin(), out.end(),
                  [](const model::Qso& a, const model::Qso& b) { return a.start_utc < b.start_utc; });
        return out;
    }

private:
    static constexpr std::int64_t kStart = 1'325'376'000;  // 2012-01-01

    struct Country {
        std::array<const char*, 4> prefixes;  // null-terminated list
        int weight;
        const char* squares;  // four-character squares, space-separated
        std::array<const char*, 4> towns;
    };
    // Weights follow a European operator's log: home country and neighbours
    // first, then the big DX countries.
    static constexpr std::array<Country, 34> kCountries{{
        {{"SP", "SQ", "SO", "3Z"},
         220,
         "KO02 JO82 KO11 JO90 KN09 KO20 JO91 KO13",
         {"Warszawa", "Kraków", "Łódź", "Gdańsk"}},
        {{"DL", "DK", "DJ", "DO"}, 160, "JO31 JO40 JO62 JN48 JN58 JO53", {"Berlin", "München", "Köln", "Hamburg"}},
        {{"OK", "OL", nullptr, nullptr}, 50, "JO70 JN79 JN89 JO80", {"Praha", "Brno", "Ostrava", nullptr}},
        {{"OM", nullptr, nullptr, nullptr}, 25, "JN88 JN98 KN08", {"Bratislava", "Košice", nullptr, nullptr}},
        {{"HA", "HG", nullptr, nullptr}, 30, "JN97 JN86 KN07", {"Budapest", "Debrecen", nullptr, nullptr}},
        {{"UA", "RA", "RW", "R"}, 80, "KO85 KO91 LO07 KO59", {"Moskva", "Sankt-Peterburg", nullptr, nullptr}},
        {{"UR", "UT", "US", "UX"}, 55, "KO50 KN29 KN66 KO70", {"Kyiv", "Lviv", "Odesa", nullptr}},
        {{"LY", nullptr, nullptr, nullptr}, 20, "KO24 KO14", {"Vilnius", "Kaunas", nullptr, nullptr}},
        {{"YL", nullptr, nullptr, nullptr}, 12, "KO26 KO16", {"Riga", nullptr, nullptr, nullptr}},
        {{"ES", nullptr, nullptr, nullptr}, 12, "KO29 KO38", {"Tallinn", "Tartu", nullptr, nullptr}},
        {{"OH", nullptr, nullptr, nullptr}, 30, "KP20 KP11 KP32", {"Helsinki", "Tampere", nullptr, nullptr}},
        {{"SM", "SA", nullptr, nullptr}, 35, "JO89 JO99 JP80", {"Stockholm", "Göteborg", nullptr, nullptr}},
        {{"LA", nullptr, nullptr, nullptr}, 15, "JO59 JP53", {"Oslo", "Bergen", nullptr, nullptr}},
        {{"OZ", nullptr, nullptr, nullptr}, 20, "JO55 JO65", {"København", "Aarhus", nullptr, nullptr}},
        {{"PA", "PD", nullptr, nullptr}, 30, "JO22 JO32 JO21", {"Amsterdam", "Utrecht", nullptr, nullptr}},
        {{"ON", nullptr, nullptr, nullptr}, 20, "JO20 JO10", {"Bruxelles", "Antwerpen", nullptr, nullptr}},
        {{"F", nullptr, nullptr, nullptr}, 50, "JN18 JN03 IN97 JN25", {"Paris", "Lyon", "Toulouse", nullptr}},
        {{"G", "M", "2E", nullptr}, 55, "IO91 IO83 IO92 IO70", {"London", "Manchester", "Bristol", nullptr}},
        {{"EI", nullptr, nullptr, nullptr}, 8, "IO63 IO52", {"Dublin", nullptr, nullptr, nullptr}},
        {{"I", "IZ", "IK", nullptr}, 55, "JN45 JN61 JN54 JM78", {"Roma", "Milano", "Napoli", nullptr}},
        {{"EA", "EB", nullptr, nullptr}, 45, "IN80 JN11 IM76 IN73", {"Madrid", "Barcelona", "Sevilla", nullptr}},
        {{"CT", nullptr, nullptr, nullptr}, 10, "IM58 IN51", {"Lisboa", "Porto", nullptr, nullptr}},
        {{"HB9", nullptr, nullptr, nullptr}, 18, "JN47 JN37", {"Zürich", "Bern", nullptr, nullptr}},
        {{"OE", nullptr, nullptr, nullptr}, 22, "JN88 JN77 JN67", {"Wien", "Graz", nullptr, nullptr}},
        {{"S5", nullptr, nullptr, nullptr}, 12, "JN76 JN65", {"Ljubljana", nullptr, nullptr, nullptr}},
        {{"9A", nullptr, nullptr, nullptr}, 15, "JN95 JN75", {"Zagreb", "Split", nullptr, nullptr}},
        {{"YO", nullptr, nullptr, nullptr}, 20, "KN34 KN16", {"București", "Cluj", nullptr, nullptr}},
        {{"LZ", nullptr, nullptr, nullptr}, 15, "KN22 KN32", {"Sofia", "Varna", nullptr, nullptr}},
        {{"SV", nullptr, nullptr, nullptr}, 12, "KM18 KN10", {"Athina", nullptr, nullptr, nullptr}},
        {{"K", "W", "N", "AA"}, 70, "FN31 EM12 DM79 CN87 FN20 EN52", {"Boston", "Dallas", "Denver", "Seattle"}},
        {{"VE", "VA", nullptr, nullptr}, 15, "FN03 FN25 DO21", {"Toronto", "Montréal", nullptr, nullptr}},
        {{"JA", "JH", "JR", "JF"}, 30, "PM95 PM74 QN02", {"Tokyo", "Osaka", "Sapporo", nullptr}},
        {{"VK", nullptr, nullptr, nullptr}, 10, "QF56 QF22 PF95", {"Sydney", "Melbourne", nullptr, nullptr}},
        {{"PY", "PU", nullptr, nullptr}, 15, "GG66 GG87", {"São Paulo", "Rio de Janeiro", nullptr, nullptr}},
    }};
    static constexpr std::array<const char*, 24> kNames{
        "Jan",  "Piotr", "Marek",   "Krzysztof", "Andrzej", "Hans", "Klaus",  "Jürgen",
        "Jiří", "Tomáš", "László",  "Sergey",    "Ivan",    "Mika", "Lars",   "Pierre",
        "John", "Mike",  "Giorgio", "José",      "Taro",    "Bob",  "Wojtek", "Zbigniew"};
    static constexpr std::array<const char*, 12> kComments{
        "tnx QSO", "pozdrowienia z Łodzi", "QRP 5 W",     "big pileup",  "nice signal", "first QSO",
        "QSB",     "via LoTW please",      "73 de Marek", "vy good 599", "QRM",         "antenna test"};
    static constexpr std::array<const char*, 5> kContests{"CQ-WW-CW", "CQ-WW-SSB", "SP-DX", "IARU-HF", "CQ-WPX-CW"};

    struct BandPlan {
        const char* name;
        int weight;
        std::uint32_t cw_khz, phone_khz, phone_top_khz, ft8_khz;  // phone 0: no phone on the band
    };
    static constexpr std::array<BandPlan, 12> kBands{{
        {"160m", 3, 1810, 1840, 1990, 1840},
        {"80m", 10, 3500, 3600, 3790, 3573},
        {"40m", 20, 7000, 7060, 7200, 7074},
        {"30m", 6, 10100, 0, 0, 10136},
        {"20m", 24, 14000, 14100, 14350, 14074},
        {"17m", 6, 18068, 18110, 18168, 18100},
        {"15m", 9, 21000, 21150, 21450, 21074},
        {"12m", 3, 24890, 24940, 24990, 24915},
        {"10m", 8, 28000, 28300, 29000, 28074},
        {"6m", 4, 50000, 50100, 50500, 50313},
        {"2m", 5, 144000, 144150, 144400, 144174},
        {"70cm", 2, 432000, 432100, 432400, 432174},
    }};

    std::uint64_t between(std::uint64_t lo, std::uint64_t hi) {
        return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng_);
    }
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(rng_); }
    bool chance(double p) { return unit() < p; }
    char letter() { return static_cast<char>('A' + between(0, 25)); }

    template <class T, std::size_t N>
    const T& weighted(const std::array<T, N>& from) {
        int sum = 0;
        for (const T& t : from) sum += t.weight;
        int pick = static_cast<int>(between(0, static_cast<std::uint64_t>(sum - 1)));
        for (const T& t : from)
            if ((pick -= t.weight) < 0) return t;
        return from.back();
    }
    template <class T, std::size_t N>
    const char* any(const std::array<T, N>& from) {
        std::size_t n = 0;
        while (n < N && from[n] != nullptr) ++n;
        return from[between(0, n - 1)];
    }

    RealLogStation station() {
        const Country& c = weighted(kCountries);
        RealLogStation s;
        s.call = any(c.prefixes);
        if (s.call.size() < 3 || !std::isdigit(static_cast<unsigned char>(s.call.back())))
            s.call += static_cast<char>('0' + between(0, 9));
        const std::size_t suffix = between(1, 10) <= 2 ? 2 : between(1, 10) <= 8 ? 3 : 1;
        for (std::size_t i = 0; i < suffix; ++i) s.call += letter();
        if (chance(0.85)) s.name = kNames[between(0, kNames.size() - 1)];
        if (chance(0.7)) s.qth = any(c.towns);
        if (chance(0.75)) {
            const std::string_view squares = c.squares;
            const std::size_t count = (squares.size() + 1) / 5;
            s.square = std::string(squares.substr(between(0, count - 1) * 5, 4));
            s.square += static_cast<char>('a' + between(0, 23));
            s.square += static_cast<char>('a' + between(0, 23));
        }
        return s;
    }

    static std::string utc(std::int64_t seconds) { return format_rfc3339_seconds_z(UtcTime{seconds, 0}); }

    // A station by a power law over the pool: a few are worked hundreds of
    // times, most once or twice.
    const RealLogStation& partner() {
        const double u = unit();
        return pool_[std::min(pool_.size() - 1, static_cast<std::size_t>(u * u * static_cast<double>(pool_.size())))];
    }

    model::Qso contact(std::int64_t at) {
        const RealLogStation& s = partner();
        model::Qso q;
        const bool portable = chance(0.08);
        q.station_callsign = portable ? std::string(kOwner) + "/P" : std::string(kOwner);
        q.operator_ = std::string(kOwner);
        q.call = s.call;
        q.my_gridsquare = portable ? "KO01xp" : std::string(kHome);
        const bool contest = !portable && chance(0.1);
        if (contest) {
            // Saturday or Sunday of the same week.
            const std::int64_t day = at / 86'400, weekday = (day + 4) % 7;  // 0 Sunday
            at = (day - weekday + (chance(0.5) ? 6 : 7)) * 86'400 + at % 86'400;
            if (at > now_) at -= 7 * 86'400;
        }
        q.start_utc = utc(at);
        if (chance(0.3)) q.end_utc = utc(at + static_cast<std::int64_t>(between(30, 900)));

        const BandPlan& band = weighted(kBands);
        q.band = band.name;
        const bool vhf = band.cw_khz >= 144000;
        const double m = unit();
        std::uint64_t khz;
        if (m < 0.32 || (band.phone_khz == 0 && m < 0.5)) {
            q.mode = "CW";
            khz = band.cw_khz + between(5, 35);
            q.rst_sent = chance(0.7) ? "599" : "579";
            q.rst_rcvd = chance(0.7) ? "599" : "589";
        } else if (m < 0.62 && band.phone_khz != 0) {
            q.mode = vhf && chance(0.5) ? "FM" : "SSB";
            khz = q.mode == "FM" ? (band.cw_khz == 144000 ? 145'500 : 433'500) - between(0, 20) * 25
                                 : band.phone_khz + between(0, band.phone_top_khz - band.phone_khz);
            if (q.mode == "SSB") q.submode = khz < 10'000 ? "LSB" : "USB";
            q.rst_sent = chance(0.6) ? "59" : "57";
            q.rst_rcvd = chance(0.6) ? "59" : "55";
        } else if (m < 0.9) {
            q.mode = chance(0.85) ? "FT8" : "FT4";
            khz = band.ft8_khz;
            char report[16];
            std::snprintf(report, sizeof report, "%+03d", static_cast<int>(between(0, 34)) - 24);
            q.rst_sent = report;
            std::snprintf(report, sizeof report, "%+03d", static_cast<int>(between(0, 34)) - 24);
            q.rst_rcvd = report;
        } else {
            q.mode = "RTTY";
            khz = band.cw_khz + 80;
            q.rst_sent = q.rst_rcvd = "599";
        }
        q.frequency_hz = khz * 1000 + between(0, 9) * 100;

        if (chance(0.7)) {
            q.gridsquare = s.square;
            if (!s.name.empty()) q.fields["NAME"] = s.name;
            if (!s.qth.empty()) q.fields["QTH"] = s.qth;
        }
        if (chance(0.15)) q.comment = kComments[between(0, kComments.size() - 1)];
        if (contest) {
            q.fields["CONTEST_ID"] = kContests[between(0, kContests.size() - 1)];
            q.fields["STX"] = std::to_string(between(1, 1500));
            q.fields["SRX"] = std::to_string(between(1, 3000));
        }
        if (portable) q.references.push_back({"POTA", "SP-" + std::to_string(between(1, 400)), model::Side::local});
        if (chance(0.03))
            q.references.push_back({"POTA", "DL-" + std::to_string(between(1, 900)), model::Side::remote});
        if (chance(0.01))
            q.references.push_back({"SOTA", "OE/TI-" + std::to_string(between(100, 999)), model::Side::remote});
        std::sort(q.references.begin(), q.references.end(), model::reference_less);

        // Confirmations come weeks after the contact.
        if (at < now_ - 30 * 86'400) {
            if (chance(0.3)) q.fields["QSL_SENT"] = "Y";
            if (chance(0.18)) q.fields["QSL_RCVD"] = "Y";
            if (chance(0.6)) {
                q.fields["LOTW_QSL_SENT"] = "Y";
                if (chance(0.55)) q.fields["LOTW_QSL_RCVD"] = "Y";
            }
            if (chance(0.1)) q.fields["EQSL_QSL_RCVD"] = "Y";
        }
        cty::cty_fill_fields(q);
        return q;
    }

    std::mt19937 rng_;
    std::int64_t now_;
    std::vector<RealLogStation> pool_;
};

}  // namespace korvale::bench
