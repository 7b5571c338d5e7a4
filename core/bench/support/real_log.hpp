#pragma once
// A generated log that reads like one operator's years on the air: calls
// from real prefixes (so the country table knows them) worked again and
// again by a long-tailed law, the busy ones near home and the tail spread
// over the whole map, as FT8 fills a log; the bands and modes of HF and VHF
// at their usual frequencies, a denser log in the later years and a few
// contacts today, contest weekends, a portable profile with park
// references, names and towns in their own letters, notes on a tenth of
// the contacts, and dated paper, LoTW and eQSL confirmations on most older
// contacts. Each station keeps its name, town and square from contact to
// contact. The same seed and "now" give the same log, in time order.
//
// Or an operator's own log: benchmarks and korvale_make_log take
// "--log FILE.adi" and then read that file's contacts instead.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "adif/import_text.hpp"
#include "adif/tokenizer.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "cty/callsign_country.hpp"
#include "logbooks/events.hpp"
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
        while (pool_.size() < std::min(stations, kRegulars.size())) {
            RealLogStation s = station_in(kCountries.front());
            if (seen.insert(s.call).second) pool_.push_back(std::move(s));
        }
        while (pool_.size() < stations) {
            RealLogStation s = station(static_cast<double>(pool_.size()) / static_cast<double>(stations));
            if (seen.insert(s.call).second) pool_.push_back(std::move(s));
        }
    }

    // The stations by how often they come up: the first is the busiest.
    const std::vector<RealLogStation>& stations() const { return pool_; }

    // A call from one of the busy countries that the pool does not hold.
    std::string unworked_call() {
        for (;;) {
            std::string call = station_in(weighted(kCountries)).call;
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

    // Where a country's stations sit: a box of longitude and latitude in
    // degrees, west to east and south to north.
    struct Box {
        double west, east, south, north;
        double squares() const { return (east - west) / 2 * (north - south); }
    };
    struct Country {
        std::array<const char*, 8> prefixes;  // null-terminated list
        int weight;
        Box box;
        std::array<const char*, 4> towns;
    };
    // Weights follow a European operator's log: home country and neighbours
    // first, then the big DX countries. Their stations fill the busy end of
    // the pool.
    static constexpr std::array<Country, 34> kCountries{{
        {{"SP", "SQ", "SO", "3Z"}, 220, {14, 24, 49, 55}, {"Warszawa", "Kraków", "Łódź", "Gdańsk"}},
        {{"DL", "DK", "DJ", "DO"}, 160, {6, 15, 47, 55}, {"Berlin", "München", "Köln", "Hamburg"}},
        {{"OK", "OL"}, 50, {12, 19, 48.5, 51}, {"Praha", "Brno", "Ostrava", "České Budějovice"}},
        {{"OM"}, 25, {17, 22.5, 47.7, 49.6}, {"Bratislava", "Košice", "Žilina"}},
        {{"HA", "HG"}, 30, {16, 23, 45.7, 48.6}, {"Budapest", "Debrecen", "Győr"}},
        {{"UA", "RA", "RW", "R"}, 80, {30, 60, 44, 68}, {"Moskva", "Sankt-Peterburg", "Воронеж"}},
        {{"UR", "UT", "US", "UX"}, 55, {22, 40, 44.5, 52}, {"Kyiv", "Lviv", "Odesa", "Київ"}},
        {{"LY"}, 20, {21, 27, 53.9, 56.4}, {"Vilnius", "Kaunas", "Šiauliai"}},
        {{"YL"}, 12, {21, 28, 55.7, 58}, {"Rīga", "Liepāja"}},
        {{"ES"}, 12, {22, 28, 57.5, 59.7}, {"Tallinn", "Tartu", "Pärnu"}},
        {{"OH"}, 30, {20, 31, 60, 70}, {"Helsinki", "Tampere", "Jyväskylä"}},
        {{"SM", "SA"}, 35, {11, 24, 55, 69}, {"Stockholm", "Göteborg", "Malmö"}},
        {{"LA"}, 15, {5, 31, 58, 71}, {"Oslo", "Bergen", "Tromsø"}},
        {{"OZ"}, 20, {8, 13, 54.5, 57.8}, {"København", "Aarhus", "Århus"}},
        {{"PA", "PD"}, 30, {3.4, 7.2, 50.8, 53.5}, {"Amsterdam", "Utrecht"}},
        {{"ON"}, 20, {2.5, 6.4, 49.5, 51.5}, {"Bruxelles", "Antwerpen", "Liège"}},
        {{"F"}, 50, {-5, 8, 42.3, 51}, {"Paris", "Lyon", "Toulouse", "Besançon"}},
        {{"G", "M", "2E"}, 55, {-6, 2, 50, 55.8}, {"London", "Manchester", "Bristol"}},
        {{"EI"}, 8, {-10.5, -6, 51.4, 55.4}, {"Dublin", "Corcaigh"}},
        {{"I", "IZ", "IK"}, 55, {6.6, 18.5, 37, 47}, {"Roma", "Milano", "Napoli", "Forlì"}},
        {{"EA", "EB"}, 45, {-9.3, 3.3, 36, 43.8}, {"Madrid", "Barcelona", "Sevilla", "Málaga"}},
        {{"CT"}, 10, {-9.5, -6.2, 37, 42}, {"Lisboa", "Porto", "Évora"}},
        {{"HB9"}, 18, {6, 10.5, 45.8, 47.8}, {"Zürich", "Bern", "Genève"}},
        {{"OE"}, 22, {9.5, 17, 46.4, 49}, {"Wien", "Graz", "Klagenfurt am Wörthersee"}},
        {{"S5"}, 12, {13.4, 16.6, 45.4, 46.9}, {"Ljubljana", "Kranj"}},
        {{"9A"}, 15, {13.5, 19.4, 42.4, 46.5}, {"Zagreb", "Split", "Šibenik"}},
        {{"YO"}, 20, {20.3, 29.7, 43.6, 48.3}, {"București", "Cluj", "Timișoara"}},
        {{"LZ"}, 15, {22.4, 28.6, 41.2, 44.2}, {"Sofia", "Varna", "Пловдив"}},
        {{"SV"}, 12, {20, 28, 35, 41.7}, {"Athina", "Thessaloníki"}},
        {{"K", "W", "N", "AA"}, 70, {-125, -67, 25, 49}, {"Boston", "Dallas", "Denver", "Seattle"}},
        {{"VE", "VA"}, 15, {-140, -53, 42, 60}, {"Toronto", "Montréal", "Québec"}},
        {{"JA", "JH", "JR", "JF"}, 30, {129, 146, 31, 45}, {"Tokyo", "Osaka", "Sapporo"}},
        {{"VK"}, 10, {113, 154, -39, -11}, {"Sydney", "Melbourne"}},
        {{"PY", "PU"}, 15, {-73, -35, -33, 4}, {"São Paulo", "Rio de Janeiro", "Florianópolis"}},
    }};
    // The long tail of a log is DX heard once or twice from every corner of
    // the world, in FT8 above all; so these regions are drawn by their area,
    // and a station's square falls anywhere in its region.
    static constexpr std::array<Country, 8> kRegions{{
        {{"K", "W", "N", "VE", "XE", "KL7", "TI", "HP"},
         0,
         {-170, -52, 7, 75},
         {"Anchorage", "Mérida", "San José", "Winnipeg"}},
        {{"PY", "LU", "CE", "HK", "OA", "YV", "CX", "HC"},
         0,
         {-92, -30, -57, 13},
         {"Bogotá", "Córdoba", "Asunción", "Valparaíso"}},
        {{"ZS", "5N", "5Z", "CN", "SU", "7X", "9J", "TZ"},
         0,
         {-20, 55, -40, 37},
         {"Dakar", "Nairobi", "Alger", "Lomé"}},
        {{"UA9", "UA0", "RA9", "UN", "JT", "EX"},
         0,
         {40, 180, 37, 77},
         {"Новосибирск", "Almaty", "Ulaanbaatar", "Omsk"}},
        {{"VU", "BY", "HL", "HS", "9M2", "A6", "4X", "EP"},
         0,
         {34, 150, -10, 37},
         {"Delhi", "Bangkok", "Tel Aviv", "Seoul"}},
        {{"VK", "ZL", "YB", "DU", "P2", "FK"}, 0, {100, 180, -50, -10}, {"Auckland", "Nouméa", "Manila", "Perth"}},
        {{"KH6", "FO", "E5", "5W", "A3", "3D2", "T2"},
         0,
         {-180, -130, -30, 25},
         {"Honolulu", "Papeete", "Rarotonga", "Apia"}},
        {{"KP4", "PJ2", "8P", "J3", "V2", "CU", "EA8", "D4"},
         0,
         {-70, -10, 10, 40},
         {"San Juan", "Bridgetown", "Ponta Delgada", "Santa Cruz de Tenerife"}},
    }};
    static constexpr std::array<const char*, 36> kNames{
        "Jan",     "Piotr",  "Marek",    "Krzysztof", "Andrzej", "Hans",     "Klaus",  "Jürgen",   "Jiří",
        "Tomáš",   "László", "Sergey",   "Ivan",      "Mika",    "Lars",     "Pierre", "John",     "Mike",
        "Giorgio", "José",   "Taro",     "Bob",       "Wojtek",  "Zbigniew", "Łukasz", "Grzegorz", "Zoltán",
        "Søren",   "Björn",  "François", "Ömer",      "Дмитрий", "Андрій",   "João",   "Miloš",    "Rüdiger"};
    static constexpr std::array<const char*, 14> kComments{
        "tnx QSO",      "pozdrowienia z Łodzi", "QRP 5 W",     "big pileup",  "nice signal", "first QSO",
        "QSB",          "via LoTW please",      "73 de Marek", "vy good 599", "QRM",         "antenna test",
        "żółta antena", "spotkanie w Zakopanem"};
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

    // A region drawn by its area, so that the tail spreads over the map.
    const Country& by_area() {
        double sum = 0;
        for (const Country& r : kRegions) sum += r.box.squares();
        double pick = unit() * sum;
        for (const Country& r : kRegions)
            if ((pick -= r.box.squares()) < 0) return r;
        return kRegions.back();
    }

    // A six-character locator anywhere in the box.
    std::string locator(const Box& box) {
        const double lon = std::clamp(box.west + unit() * (box.east - box.west) + 180, 0.0, 359.999);
        const double lat = std::clamp(box.south + unit() * (box.north - box.south) + 90, 0.0, 179.999);
        std::string s;
        s += static_cast<char>('A' + static_cast<int>(lon / 20));
        s += static_cast<char>('A' + static_cast<int>(lat / 10));
        s += static_cast<char>('0' + static_cast<int>(std::fmod(lon, 20) / 2));
        s += static_cast<char>('0' + static_cast<int>(std::fmod(lat, 10)));
        s += static_cast<char>('a' + static_cast<int>(std::fmod(lon, 2) * 12));
        s += static_cast<char>('a' + static_cast<int>(std::fmod(lat, 1) * 24));
        return s;
    }

    // rank: where the station falls in the pool, 0 for the busiest, 1 for
    // the last of the tail.
    RealLogStation station(double rank) {
        return station_in(chance(0.4 + 0.6 * rank) ? by_area() : weighted(kCountries));
    }
    RealLogStation station_in(const Country& c) {
        RealLogStation s;
        s.call = any(c.prefixes);
        if (s.call.size() < 3 || !std::isdigit(static_cast<unsigned char>(s.call.back())))
            s.call += static_cast<char>('0' + between(0, 9));
        const std::size_t suffix = between(1, 10) <= 2 ? 2 : between(1, 10) <= 8 ? 3 : 1;
        for (std::size_t i = 0; i < suffix; ++i) s.call += letter();
        if (chance(0.85)) s.name = kNames[between(0, kNames.size() - 1)];
        if (chance(0.7)) s.qth = any(c.towns);
        if (chance(0.9)) s.square = locator(c.box);
        return s;
    }

    static std::string utc(std::int64_t seconds) { return format_rfc3339_seconds_z(UtcTime{seconds, 0}); }
    // YYYYMMDD, as ADIF dates its confirmations.
    static std::string adif_date(std::int64_t seconds) {
        const std::string t = utc(seconds);
        return t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
    }

    // A few regulars of the home country, a daily sked or the club's net,
    // take a share of the log of their own: the busiest some thousands of
    // contacts over the years.
    static constexpr std::array<double, 3> kRegulars{0.024, 0.012, 0.008};

    // A station by a power law over the pool: a few are worked hundreds of
    // times, most once or twice.
    const RealLogStation& partner() {
        double u = unit();
        for (std::size_t i = 0; i < std::min(pool_.size(), kRegulars.size()); ++i)
            if ((u -= kRegulars[i]) < 0) return pool_[i];
        u = unit();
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

        // FT8 and FT4 exchange the square; the other modes log it, the name
        // and the town when the operator heard them.
        const bool digital = q.mode == "FT8" || q.mode == "FT4";
        if (digital || chance(0.7)) q.gridsquare = s.square;
        if (chance(0.7)) {
            if (!s.name.empty()) q.fields["NAME"] = s.name;
            if (!s.qth.empty()) q.fields["QTH"] = s.qth;
        }
        if (chance(0.1)) q.comment = kComments[between(0, kComments.size() - 1)];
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

        // Confirmations come weeks after the contact, and most contacts
        // older than a year have gone out to LoTW, many by card or eQSL.
        if (const std::int64_t age = now_ - at; age > 30 * 86'400) {
            const bool old = age > 365 * 86'400;
            const auto dated = [&](const char* status, const char* date, std::int64_t after) {
                q.fields[status] = "Y";
                q.fields[date] = adif_date(std::min(now_, after + static_cast<std::int64_t>(between(1, 90)) * 86'400));
            };
            if (chance(old ? 0.74 : 0.6)) {
                dated("LOTW_QSL_SENT", "LOTW_QSLSDATE", at);
                if (chance(old ? 0.5 : 0.3)) dated("LOTW_QSL_RCVD", "LOTW_QSLRDATE", at + 30 * 86'400);
            }
            if (chance(old ? 0.15 : 0.05)) {
                dated("QSL_SENT", "QSLSDATE", at);
                q.fields["QSL_SENT_VIA"] = chance(0.8) ? "B" : "D";
            }
            if (chance(old ? 0.12 : 0.03)) {
                dated("QSL_RCVD", "QSLRDATE", at + 60 * 86'400);
                q.fields["QSL_RCVD_VIA"] = chance(0.8) ? "B" : "D";
            }
            if (chance(old ? 0.09 : 0.05)) dated("EQSL_QSL_SENT", "EQSL_QSLSDATE", at);
            if (chance(old ? 0.08 : 0.03)) dated("EQSL_QSL_RCVD", "EQSL_QSLRDATE", at + 7 * 86'400);
        }
        cty::cty_fill_fields(q);
        return q;
    }

    std::mt19937 rng_;
    std::int64_t now_;
    std::vector<RealLogStation> pool_;
};

// The seed and "now" of the log every benchmark reads, so that each run
// reads the same contacts.
inline constexpr std::uint32_t kLogSeed = 20261215;
inline constexpr std::int64_t kLogNow = 1'797'336'000;  // 2026-12-15 12:00 UTC

// The ADIF file named with --log, empty for the generated log.
inline std::string& named_log_file() {
    static std::string path;
    return path;
}

// Takes "--log FILE" or "--log=FILE" out of the arguments before anyone
// else reads them (Google Benchmark refuses flags it does not know). False
// when --log names no file.
inline bool take_log_argument(int& argc, char** argv) {
    int kept = 1;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--log") {
            if (i + 1 < argc)
                named_log_file() = argv[++i];
            else
                ok = false;
        } else if (arg.starts_with("--log=")) {
            named_log_file() = std::string(arg.substr(6));
            ok = ok && !named_log_file().empty();
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return ok;
}

// The contacts of the named file, read once, in file order.
inline const std::vector<model::Qso>& named_log() {
    static const std::vector<model::Qso> contacts = [] {
        adif::AdifRead read = adif::parse_adif_text(adif::read_import_text(named_log_file(), ""), "");
        if (read.contacts.empty()) throw Error("the log " + named_log_file() + " holds no contact");
        return std::move(read.contacts);
    }();
    return contacts;
}

// Reads the named file through once without keeping its contacts, so that
// a file that cannot be read or holds no contact fails before the first
// benchmark, and a process that runs only benchmarks of the file's bytes
// (the import, whose peak memory is the process's) never holds the log.
inline void check_named_log() {
    std::size_t contacts = 0;
    const adif::AdifRead read = adif::tokenize_adif_each(adif::read_import_text(named_log_file(), ""), "", false,
                                                         [&](model::Qso&&, bool) { ++contacts; });
    if (contacts == 0) throw Error("the log " + named_log_file() + " holds no contact");
    std::fprintf(stderr, "korvale: %zu contacts in %s (%zu records skipped)\n", contacts, named_log_file().c_str(),
                 read.skipped.size());
}

// The text up to the end of its n-th record (the n-th "<EOR>", in any
// case), or all of it when it holds no more than n records: the first
// records of a file as the file writes them. A value that spells "<EOR>"
// itself would end a record early.
inline std::string_view first_records(std::string_view text, std::size_t n) {
    std::size_t at = 0;
    for (std::size_t records = 0; records < n;) {
        at = text.find('<', at);
        if (at == std::string_view::npos) return text;
        ++at;
        if (text::ascii_iequals(text.substr(at, 4), "EOR>")) {
            at += 4;
            ++records;
        }
    }
    return text.substr(0, at);
}

// n contacts of an operator's log: the named file's first n (all of them
// when it holds fewer), else the generated log.
inline std::vector<model::Qso> operators_log(std::size_t n) {
    if (named_log_file().empty()) return RealLogGenerator(kLogSeed, kLogNow).log(n);
    const std::vector<model::Qso>& all = named_log();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(n, all.size()))};
}

// What makes a log heavy to read, draw and sync: its distinct stations and
// four-character squares, and the events its import writes; and calls to
// ask about: the busiest station, one worked a few times (five, else the
// fewest above), one never worked; and the log's own station, the station
// callsign most of its contacts were logged under (the generated log's
// owner), for what is asked per station.
struct LogFigures {
    std::size_t contacts = 0, stations = 0, squares = 0, events = 0, commented = 0, non_ascii = 0;
    std::pair<std::string, std::size_t> busiest, few, own;
    std::string unworked;
};

inline LogFigures log_figures(const std::vector<model::Qso>& log) {
    std::map<std::string, std::size_t> calls, own;
    std::set<std::string> squares;
    LogFigures f;
    f.contacts = log.size();
    const auto wide = [](std::string_view text) {
        return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    for (const model::Qso& q : log) {
        ++calls[q.call];
        // Many files leave the station out of each record: those name no station.
        if (!q.station_callsign.empty()) ++own[q.station_callsign];
        if (q.gridsquare.size() >= 4) squares.insert(text::ascii_upper(q.gridsquare.substr(0, 4)));
        f.events += logbooks::creation_event_count(q);
        if (!q.comment.empty()) ++f.commented;
        const auto name = q.fields.find("NAME"), qth = q.fields.find("QTH");
        if ((name != q.fields.end() && wide(name->second)) || (qth != q.fields.end() && wide(qth->second)))
            ++f.non_ascii;
    }
    f.stations = calls.size();
    f.squares = squares.size();
    for (const auto& [call, n] : calls) {
        if (n > f.busiest.second) f.busiest = {call, n};
        if (n >= 5 && (f.few.second == 0 || n < f.few.second)) f.few = {call, n};
    }
    for (const auto& [station, n] : own)
        if (n > f.own.second) f.own = {station, n};
    RealLogGenerator generator(kLogSeed, kLogNow, 1);
    do f.unworked = generator.unworked_call();
    while (calls.contains(f.unworked));
    return f;
}

// The figures of operators_log(n), worked out once.
inline const LogFigures& operators_log_figures(std::size_t n) {
    static std::map<std::size_t, LogFigures> known;
    auto found = known.find(n);
    if (found == known.end()) found = known.emplace(n, log_figures(operators_log(n))).first;
    return found->second;
}

}  // namespace korvale::bench
