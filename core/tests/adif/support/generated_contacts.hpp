#pragma once
// Generated contacts that use every field the ADIF writer emits: both times,
// frequencies from 1 Hz to the limit, locators of every length, references
// of every program kind on both sides, and texts with national letters, line
// breaks, tabs and "<". Each contact passes validate_qso and is in the form
// the reader gives back (references deduplicated and in canonical order,
// locators in grid form, names and modes upper case), so that a round trip
// can compare whole records. The same seed gives the same contacts.
#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "model/bands.hpp"
#include "model/qso.hpp"

namespace korvale::adif::testing {

struct GeneratorOptions {
    // Texts that also read back when the lengths count characters: no tag
    // inside a value ("<EOR>"; a "<" that begins none, as in "a<b>c", may
    // stay) and no white space at the end of a value after a national
    // letter.
    bool character_safe = false;
    // Now and then a comment or a note of the full 4096 bytes; without them
    // the log has the size of real ones (a few hundred bytes a contact).
    bool long_texts = true;
};

class ContactGenerator {
public:
    explicit ContactGenerator(std::uint32_t seed, GeneratorOptions options = {}) : rng_(seed), options_(options) {}

    model::Qso next() {
        model::Qso q;
        q.station_callsign = pick(kStations);
        q.call = callsign();
        q.operator_ = chance(4) ? callsign() : q.station_callsign;
        const std::int64_t start = between(946'684'800, 4'102'444'799);  // 2000 .. 2099
        q.start_utc = utc(start);
        if (chance(2)) q.end_utc = utc(start + between(0, 86'400 * 3));
        q.band = std::string(model::BandTable[between(0, model::BandTable.size() - 1)].name);
        q.mode = pick(kModes);
        if (chance(3)) q.submode = pick(kSubmodes);
        if (chance(4)) q.frequency_hz = frequency();
        if (chance(2)) q.rst_sent = pick(kReports);
        if (chance(2)) q.rst_rcvd = pick(kReports);
        if (chance(2)) q.gridsquare = locator();
        if (chance(3)) q.my_gridsquare = locator();
        if (chance(2)) q.comment = text(between(1, 80));
        if (options_.long_texts && chance(10)) q.comment = text(4096);
        add_references(q);
        add_fields(q);
        return q;
    }

    std::vector<model::Qso> log(std::size_t n) {
        std::vector<model::Qso> out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) out.push_back(next());
        return out;
    }

private:
    static constexpr std::array<const char*, 5> kStations{"SP5ABC", "SP5ABC/P", "N0CALL", "DL/SP5ABC/MM", "3Z9X"};
    static constexpr std::array<const char*, 9> kModes{"CW", "SSB", "FT8",  "RTTY",  "MFSK",
                                                       "AM", "FM",  "SSTV", "OLIVIA"};
    static constexpr std::array<const char*, 5> kSubmodes{"USB", "LSB", "FT4", "PSK31", "OLIVIA 8/250"};
    static constexpr std::array<const char*, 8> kReports{"599", "59", "-12", "+03", "5NN", "57 9", "1", "599 Ż"};
    static constexpr std::array<const char*, 8> kFieldNames{"NAME", "QTH",        "TX_PWR",     "CONTEST_ID",
                                                            "STX",  "SRX_STRING", "APP_X_NOTE", "USERDEF_1"};
    static constexpr std::array<const char*, 12> kPieces{"Łódź", "Zielona Góra", "Москва", "Grüße", "a<b>c", "x",
                                                         "\t",   "\n",           " ",      "<EOR>", "ß",     "99"};

    std::uint64_t between(std::uint64_t lo, std::uint64_t hi) {
        return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng_);
    }
    bool chance(int one_in) { return between(0, static_cast<std::uint64_t>(one_in) - 1) == 0; }
    template <std::size_t N>
    std::string pick(const std::array<const char*, N>& from) {
        return from[between(0, N - 1)];
    }

    std::string callsign() {
        std::string s;
        const std::size_t n = between(3, 8);
        for (std::size_t i = 0; i < n; ++i) s.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[between(0, 35)]);
        if (chance(8)) s += "/P";
        return s;
    }

    std::uint64_t frequency() {
        switch (between(0, 3)) {
            case 0: return 1;
            case 1: return 1'000'000'000'000ULL;
            case 2: return between(1, 1'000'000'000'000ULL);
            default: return between(1'800, 450'000) * 1000;
        }
    }

    static std::string utc(std::int64_t seconds) {
        const std::int64_t days = seconds / 86'400, rest = seconds % 86'400;
        // Civil date from days since 1970 (proleptic Gregorian).
        const std::int64_t z = days + 719'468, era = z / 146'097, doe = z - era * 146'097;
        const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
        const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
        const std::int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
        const std::int64_t y = yoe + era * 400 + (m <= 2);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(y), static_cast<int>(m),
                      static_cast<int>(d), static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                      static_cast<int>(rest % 60));
        return buf;
    }

    std::string locator() {
        std::string s;
        s.push_back(static_cast<char>('A' + between(0, 17)));
        s.push_back(static_cast<char>('A' + between(0, 17)));
        s.push_back(static_cast<char>('0' + between(0, 9)));
        s.push_back(static_cast<char>('0' + between(0, 9)));
        const std::size_t pairs = between(0, 2);
        for (std::size_t i = 0; i < pairs; ++i) {
            if (i == 0) {
                s.push_back(static_cast<char>('a' + between(0, 23)));
                s.push_back(static_cast<char>('a' + between(0, 23)));
            } else {
                s.push_back(static_cast<char>('0' + between(0, 9)));
                s.push_back(static_cast<char>('0' + between(0, 9)));
            }
        }
        return s;
    }

    // A text of about n bytes (at most 4096) that is no blank value.
    std::string text(std::size_t n) {
        std::string s;
        while (s.size() < n) {
            std::string piece = pick(kPieces);
            if (options_.character_safe && piece == std::string("<EOR>")) piece = "ab";
            if (s.size() + piece.size() > 4096) break;
            s += piece;
        }
        if (s.find_first_not_of(" \t\n") == std::string::npos) s += "x";
        if (options_.character_safe)
            while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.pop_back();
        if (s.empty()) s = "x";
        return s;
    }

    void add_references(model::Qso& q) {
        struct Program {
            const char* name;
            const char* code_prefix;
        };
        // WWFF codes with a three-character prefix, so that none reads back
        // as a national program.
        static constexpr std::array<Program, 9> kPrograms{{{"POTA", "SP-"},
                                                           {"SOTA", "SP/BZ-"},
                                                           {"WWFF", "KFF-"},
                                                           {"IOTA", "EU-"},
                                                           {"SPFF", "SPFF-"},
                                                           {"DLFF", "DLFF-"},
                                                           {"GMA", "G/AB-"},
                                                           {"BOTA", "B-"},
                                                           {"WCA", "I-"}}};
        const std::size_t n = chance(3) ? 0 : between(0, 6);
        for (std::size_t i = 0; i < n; ++i) {
            const Program& p = kPrograms[between(0, kPrograms.size() - 1)];
            model::Reference r{p.name, p.code_prefix + std::to_string(between(1, 30)),
                               chance(2) ? model::Side::local : model::Side::remote};
            if (std::find(q.references.begin(), q.references.end(), r) == q.references.end())
                q.references.push_back(std::move(r));
        }
        std::sort(q.references.begin(), q.references.end(), model::reference_less);
    }

    void add_fields(model::Qso& q) {
        const std::size_t n = between(0, 5);
        for (std::size_t i = 0; i < n; ++i) q.fields[pick(kFieldNames)] = text(between(1, 40));
        if (options_.long_texts && chance(20)) q.fields["NOTES"] = text(4096);
        // An extra MY_SIG stays an extra field only while no local reference
        // takes the pair by position.
        const bool local_pair = std::any_of(q.references.begin(), q.references.end(), [](const model::Reference& r) {
            const std::string& p = r.program;
            return r.side == model::Side::local && p != "POTA" && p != "SOTA" && p != "WWFF" && p != "IOTA" &&
                   !(p.size() == 4 && p.ends_with("FF"));
        });
        if (!local_pair && chance(10)) q.fields["MY_SIG"] = "XYZ";
    }

    std::mt19937 rng_;
    GeneratorOptions options_;
};

}  // namespace korvale::adif::testing
