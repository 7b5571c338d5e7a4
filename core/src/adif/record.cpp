#include "adif/record.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "base/text.hpp"
#include "base/time.hpp"
#include "model/bands.hpp"

namespace korvale::adif {
namespace {

using model::Qso;
using model::Reference;
using model::Side;

constexpr std::size_t kMaxExtraValueBytes = 4096;
constexpr std::uint64_t kMaxFrequencyHz = 1'000'000'000'000ULL;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool all_digits(std::string_view s) { return std::all_of(s.begin(), s.end(), is_digit); }

std::unexpected<Error> fail(std::string message) { return std::unexpected(Error(std::move(message))); }

std::expected<std::uint64_t, Error> frequency_hz(std::string_view raw) {
    const std::string_view freq = text::trim(raw);
    const auto dot = freq.find('.');
    const std::string_view whole = freq.substr(0, dot);
    const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : freq.substr(dot + 1);
    if (whole.empty() || !all_digits(whole) || !all_digits(fraction))
        return fail("frequency is not a number: " + std::string(freq));
    std::string micro(fraction.substr(0, 6));
    micro.resize(6, '0');
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t mhz = 0;
    for (char c : whole) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (mhz > (kMax - digit) / 10) return fail("frequency exceeds numeric limits");
        mhz = mhz * 10 + digit;
    }
    std::uint64_t rest = 0;
    for (char c : micro) rest = rest * 10 + static_cast<std::uint64_t>(c - '0');
    if (mhz > (kMax - rest) / 1'000'000) return fail("frequency exceeds numeric limits");
    const std::uint64_t hz = mhz * 1'000'000 + rest;
    if (hz < 1 || hz > kMaxFrequencyHz) return fail("invalid frequency");
    return hz;
}

// One reference per code of a comma-separated value.
void add_codes(std::vector<Reference>& out, const std::string& program, std::string_view value, Side side) {
    while (true) {
        const auto comma = value.find(',');
        const std::string_view code = text::trim(value.substr(0, comma));
        if (!code.empty()) {
            std::string p = program;
            if (p == "WWFF")
                if (auto national = wwff_national_program(code)) p = std::move(*national);
            out.push_back(Reference{std::move(p), std::string(code), side});
        }
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
}

// Takes the locator out of the contact field; what the check refuses is
// kept under the _GIVEN name so that nothing the file said is lost.
void read_locator(std::string& locator, model::ExtraFields& fields, const char* given_name) {
    const std::string taken = std::move(locator);
    locator.clear();
    std::string packed;
    for (std::size_t pos = 0; pos < taken.size();) {
        const std::size_t start = pos;
        const char32_t c = text::next_code_point(taken, pos);
        if (!text::is_white_space(c)) packed.append(taken, start, pos - start);
    }
    packed = text::to_upper(packed);
    // Ten characters: a locator with a fifth pair, which the contact does not keep.
    if (packed.size() == 10 && model::is_grid_locator(std::string_view(packed).substr(0, 8))) packed.resize(8);
    if (packed.empty()) return;
    if (model::is_grid_locator(packed)) {
        locator = grid_form(packed);
        return;
    }
    if (auto kept = clean_adif_text(taken)) fields[given_name] = std::move(*kept);
}

// Whether clean_adif_text would give the value back unchanged.
bool is_clean(std::string_view value) {
    if (value.size() > kMaxExtraValueBytes) return false;
    bool blank = true;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (b < 0x20) {
            if (b != '\t' && b != '\n') return false;
            continue;
        }
        if (b == 0x7F) return false;
        if (b == 0xC2 && i + 1 < value.size() && static_cast<unsigned char>(value[i + 1]) <= 0x9F) return false;
        if (b > ' ' && b < 0x7F) blank = false;
    }
    // A value without a visible ASCII character may be blank by the Unicode
    // property; it goes the long way.
    return !blank;
}

// A callsign as written, trimmed: other programs pad them with spaces.
std::string trimmed_call(std::string& value, const char* name, RecordNotes* notes) {
    const std::string_view trimmed = text::trim(value);
    if (trimmed.size() == value.size()) return std::move(value);
    if (notes) notes->trimmed.emplace_back(name);
    return std::string(trimmed);
}

// "1234" and "123400" compare equal: HHMM reads as HHMM00.
std::string hhmmss(std::string_view time) {
    std::string out(time);
    if (out.size() == 4) out += "00";
    return out;
}

// The day after a YYYYMMDD date, in the same form; a date whose ranges are
// wrong is left to the contact check, which refuses the start anyway.
std::string day_after(std::string_view date) {
    const auto part = [&](std::size_t at, std::size_t n) {
        unsigned v = 0;
        for (char c : date.substr(at, n)) v = v * 10 + static_cast<unsigned>(c - '0');
        return v;
    };
    const Date next = civil_from_days(days_from_civil(static_cast<int>(part(0, 4)), part(4, 2), part(6, 2)) + 1);
    return format_date(next).erase(7, 1).erase(4, 1);
}

// The fields the contact takes apart, by slot in name order, and whether
// the record gave each.
struct Taken {
    enum Slot : std::uint8_t {
        band,
        call,
        comment,
        freq,
        gridsquare,
        mode,
        my_gridsquare,
        my_sig,
        my_sig_info,
        op,
        qso_date,
        qso_date_off,
        rst_rcvd,
        rst_sent,
        sig,
        sig_info,
        station_callsign,
        submode,
        time_off,
        time_on,
        count
    };
    static constexpr std::array<std::string_view, Slot::count> kNames{
        "BAND",   "CALL",        "COMMENT",          "FREQ",     "GRIDSQUARE",   "MODE",     "MY_GRIDSQUARE",
        "MY_SIG", "MY_SIG_INFO", "OPERATOR",         "QSO_DATE", "QSO_DATE_OFF", "RST_RCVD", "RST_SENT",
        "SIG",    "SIG_INFO",    "STATION_CALLSIGN", "SUBMODE",  "TIME_OFF",     "TIME_ON"};

    std::array<std::string, Slot::count> value;
    std::array<bool, Slot::count> present{};
};

// One walk over the record: the fields the contact takes apart go to their
// slots, reference fields give references (`from_fields`, in name order),
// every other field moves to the contact's extra fields.
Taken take_fields(Record& record, Qso& q, std::vector<Reference>& from_fields, RecordNotes* notes) {
    Taken taken;
    std::size_t k = 0;
    for (auto it = record.begin(); it != record.end();) {
        const std::string& name = it->first;
        while (k < Taken::kNames.size() && Taken::kNames[k] < name) ++k;
        if (k < Taken::kNames.size() && Taken::kNames[k] == name) {
            taken.value[k] = std::move(it->second);
            taken.present[k] = true;
            ++it;
            continue;
        }
        const bool mine = name.starts_with("MY_");
        const Side side = mine ? Side::local : Side::remote;
        const std::string_view examined = mine ? std::string_view(name).substr(3) : std::string_view(name);
        if (examined == "IOTA") {
            add_codes(from_fields, "IOTA", it->second, side);
        } else if (examined.size() > 4 && examined.ends_with("_REF")) {
            add_codes(from_fields, std::string(examined.substr(0, examined.size() - 4)), it->second, side);
        } else if (!model::is_adif_field_name(name)) {
            // A program's own field under a name ADIF does not allow: the
            // contact is kept without it.
            if (notes) notes->left_out.push_back(name);
        } else if (name == "OWNER_CALLSIGN") {
            std::string owner = trimmed_call(it->second, "OWNER_CALLSIGN", notes);
            if (auto kept = clean_adif_text(owner)) q.fields.emplace(name, std::move(*kept));
        } else if (is_clean(it->second)) {
            // Most values need no cleaning: the record's texts move over whole.
            q.fields.emplace(name, std::move(it->second));
        } else if (auto kept = clean_adif_text(it->second)) {
            q.fields.emplace(name, std::move(*kept));
        }
        ++it;
    }
    return taken;
}

// The callsigns, the start and the plain texts; the station falls back to
// the operator, then to the default.
std::expected<void, Error> read_main_fields(Qso& q, Taken& taken, std::string_view default_station_callsign,
                                            RecordNotes* notes) {
    auto& t = taken.value;
    using enum Taken::Slot;
    q.call = text::to_upper(trimmed_call(t[call], "CALL", notes));
    q.station_callsign = text::to_upper(trimmed_call(t[station_callsign], "STATION_CALLSIGN", notes));
    const std::string op_call = text::to_upper(trimmed_call(t[op], "OPERATOR", notes));

    auto start = adif_utc_time(t[qso_date], t[time_on]);
    if (!start) return std::unexpected(std::move(start.error()));
    q.start_utc = std::move(*start);

    q.band = std::move(t[band]);
    q.mode = text::to_upper(t[mode]);
    q.submode = text::to_upper(t[submode]);
    q.rst_sent = std::move(t[rst_sent]);
    q.rst_rcvd = std::move(t[rst_rcvd]);
    q.gridsquare = text::to_upper(t[gridsquare]);
    q.my_gridsquare = text::to_upper(t[my_gridsquare]);
    q.comment = std::move(t[comment]);

    if (q.station_callsign.empty()) q.station_callsign = op_call;
    if (q.station_callsign.empty()) q.station_callsign = text::to_upper(default_station_callsign);
    if (q.station_callsign.empty()) return fail(std::string(kNoOwnerMessage));
    q.operator_ = op_call.empty() ? q.station_callsign : op_call;
    return {};
}

// The frequency, and the band it lies in when the record names none.
std::expected<void, Error> read_frequency(Qso& q, const Taken& taken) {
    using enum Taken::Slot;
    if (!taken.present[freq]) return {};
    auto hz = frequency_hz(taken.value[freq]);
    if (!hz) return std::unexpected(std::move(hz.error()));
    q.frequency_hz = *hz;
    if (q.band.empty())
        if (auto found = model::band_for_frequency(*hz)) q.band = std::string(*found);
    return {};
}

std::expected<void, Error> read_end(Qso& q, const Taken& taken, RecordNotes* notes) {
    using enum Taken::Slot;
    const auto& t = taken.value;
    if (!t[qso_date_off].empty()) {
        auto end = adif_utc_time(t[qso_date_off], t[time_off].empty() ? t[time_on] : t[time_off]);
        if (!end) return std::unexpected(std::move(end.error()));
        q.end_utc = std::move(*end);
    } else if (!t[time_off].empty()) {
        // Contest and SDR programs write the end time alone: it is on the
        // start's day, or the next one when the contact ran past midnight.
        // An end time that does not read is dropped, as it always was.
        const std::string& off = t[time_off];
        const bool next_day = hhmmss(off) < hhmmss(t[time_on]);
        if (auto end = adif_utc_time(next_day ? day_after(t[qso_date]) : t[qso_date], off)) {
            q.end_utc = std::move(*end);
            if (notes) notes->end_dated = true;
        }
    }
    return {};
}

// Special-interest pairs: a program with its codes, or whatever half of the
// pair is there kept as an extra field.
void read_sig_pairs(Qso& q, const Taken& taken) {
    using enum Taken::Slot;
    for (const auto& [sig_slot, info_slot, side] :
         {std::tuple{sig, sig_info, Side::remote}, std::tuple{my_sig, my_sig_info, Side::local}}) {
        const std::string program = text::to_upper(text::trim(taken.value[sig_slot]));
        const std::string& info = taken.value[info_slot];
        std::optional<std::string> kept;
        if (!program.empty() && !text::trim(info).empty()) {
            add_codes(q.references, program, info, side);
        } else if (!program.empty()) {
            if ((kept = clean_adif_text(program))) q.fields.emplace(Taken::kNames[sig_slot], std::move(*kept));
        } else if (taken.present[info_slot]) {
            if ((kept = clean_adif_text(info))) q.fields.emplace(Taken::kNames[info_slot], std::move(*kept));
        }
    }
}

// Equal references: program and code equal once trimmed and upper-cased, on
// the same side; the first one stays. The rest in reference order.
void drop_equal_references(std::vector<Reference>& references) {
    std::vector<Reference> unique;
    std::vector<std::pair<std::string, std::string>> keys;
    unique.reserve(references.size());
    for (auto& ref : references) {
        std::pair key{text::to_upper(text::trim(ref.program)), text::to_upper(text::trim(ref.code))};
        bool seen = false;
        for (std::size_t i = 0; i < unique.size() && !seen; ++i) seen = unique[i].side == ref.side && keys[i] == key;
        if (seen) continue;
        keys.push_back(std::move(key));
        unique.push_back(std::move(ref));
    }
    std::stable_sort(unique.begin(), unique.end(), model::reference_less);
    references = std::move(unique);
}

}  // namespace

std::string grid_form(std::string_view locator) {
    std::string out(text::trim(locator));
    // Positions count characters; only ASCII letters change, so a byte walk
    // that counts code point starts is enough.
    std::size_t index = 0;
    for (char& c : out) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        if (index < 2) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        } else if (index >= 4 && (index & 2) == 0) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        ++index;
    }
    return out;
}

std::expected<std::string, Error> adif_utc_time(std::string_view date, std::string_view time) {
    if (date.size() != 8 || !all_digits(date)) return fail("QSO_DATE must be YYYYMMDD, got " + std::string(date));
    if ((time.size() != 4 && time.size() != 6) || !all_digits(time))
        return fail("time must be HHMM or HHMMSS, got " + std::string(time));
    std::string out;
    out.reserve(20);
    out.append(date.substr(0, 4)).append("-").append(date.substr(4, 2)).append("-").append(date.substr(6, 2));
    out.append("T").append(time.substr(0, 2)).append(":").append(time.substr(2, 2)).append(":");
    out.append(time.size() == 6 ? time.substr(4, 2) : std::string_view("00")).append("Z");
    return out;
}

std::optional<std::string> clean_adif_text(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (b == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;  // the LF follows
        if (b < 0x20 && b != '\t' && b != '\n') continue;
        if (b == 0x7F) continue;
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        if (b == 0xC2 && i + 1 < value.size()) {
            const auto next = static_cast<unsigned char>(value[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        out.push_back(static_cast<char>(b));
    }
    if (text::trim(out).empty()) return std::nullopt;
    if (out.size() > kMaxExtraValueBytes) {
        std::size_t cut = kMaxExtraValueBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

std::optional<std::string> wwff_national_program(std::string_view code) {
    const auto dash = code.find('-');
    if (dash == std::string_view::npos || dash + 1 >= code.size()) return std::nullopt;
    const std::string prefix = text::to_upper(code.substr(0, dash));
    if (prefix.size() != 4) return std::nullopt;
    const auto alnum = [](char c) { return is_digit(c) || (c >= 'A' && c <= 'Z'); };
    if (!alnum(prefix[0]) || !alnum(prefix[1]) || prefix[2] != 'F' || prefix[3] != 'F') return std::nullopt;
    return prefix;
}

std::expected<Qso, Error> adif_record_to_qso(Record record, std::string_view default_station_callsign,
                                             RecordNotes* notes) {
    Qso q;
    std::vector<Reference> from_fields;
    Taken taken = take_fields(record, q, from_fields, notes);
    if (auto read = read_main_fields(q, taken, default_station_callsign, notes); !read)
        return std::unexpected(std::move(read.error()));
    if (auto read = read_frequency(q, taken); !read) return std::unexpected(std::move(read.error()));
    if (auto read = read_end(q, taken, notes); !read) return std::unexpected(std::move(read.error()));
    // The references of the SIG pairs come before those of reference fields.
    read_sig_pairs(q, taken);
    for (Reference& r : from_fields) q.references.push_back(std::move(r));

    read_locator(q.gridsquare, q.fields, "APP_KORVALE_GRIDSQUARE_GIVEN");
    read_locator(q.my_gridsquare, q.fields, "APP_KORVALE_MY_GRIDSQUARE_GIVEN");
    drop_equal_references(q.references);

    if (auto valid = model::validate_qso(q); !valid) return std::unexpected(std::move(valid.error()));
    return q;
}

}  // namespace korvale::adif
