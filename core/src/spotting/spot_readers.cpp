/*
 * Reads the POTA and WWFF spot lists into common rows and merges them. Each list reader splits the
 * body into JSON values and hands them one at a time to the reader for a single spot, which picks
 * fields by name and lets accept_spot judge frequency, band, time, call and sign-off. A spot that
 * fails there is dropped silently, while a body that is not an array throws an error naming its
 * source. merge_spots then joins rows with the same call on nearby frequencies, so it needs all
 * lists at once.
 */
#include "spotting/spot_readers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/error.hpp"
#include "base/numbers.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "json/json.hpp"
#include "model/bands.hpp"

namespace korvale::spotting {

namespace {

// Works on single bytes, so the bytes of a non-ASCII letter count as separators between words.
bool ascii_alnum(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string upper_member(const json::Value& spot, std::string_view member) {
    return text::to_upper(json_member_text(spot, member));
}

// Exactly `width` ASCII digits at s[pos], advancing pos.
std::optional<unsigned> digits(std::string_view s, std::size_t& pos, std::size_t width) {
    // On failure pos is left where it was. The fixed small widths used here, at most four digits,
    // keep the value far from overflow.
    if (pos + width > s.size()) return std::nullopt;
    unsigned v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    pos += width;
    return v;
}

// Moves pos only on a match, which lets the time parser probe for an optional "." without losing
// its place.
bool literal(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

std::vector<json::Value> read_array(ByteView body, std::string_view source) {
    try {
        return json::from_bytes<std::vector<json::Value>>(body);
    } catch (const Error& e) {
        // The source name is put around the parser's error, so the message still tells whose list
        // was unreadable.
        throw Error(std::string(source), e);
    }
}

}  // namespace

// A number is turned into text, so a field such as the frequency may arrive as "14074" or as 14074
// and read the same. A missing member, null, a boolean, an array or an object gives an empty
// string, which callers treat as absent.
std::string json_member_text(const json::Value& value, std::string_view member) {
    const json::Value* m = value.find(member);
    if (m == nullptr) return {};
    switch (m->kind()) {
        case json::Value::Kind::string: return std::string(text::trim(m->as_string()));
        case json::Value::Kind::unsigned_integer: return std::to_string(m->as_u64());
        case json::Value::Kind::signed_integer: return std::to_string(m->as_i64());
        case json::Value::Kind::floating: return json::describe_float(m->as_double());
        default: return {};
    }
}

std::optional<std::uint64_t> spot_frequency_hz(std::string_view khz) {
    const auto v = numbers::parse_double(text::trim(khz));
    // Parsing may yield infinity or NaN, which must not reach the conversion to an integer below.
    if (!v || !std::isfinite(*v) || *v <= 0) return std::nullopt;
    // "7074.25" gives 7074250. Rounding matters because many decimal fractions have no exact
    // double, and a product just under a whole number would lose a hertz if it were cut.
    const double hz = std::round(*v * 1000.0);  // half away from zero
    // 2^64 is the first double past the range.
    if (hz >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(hz);
}

// Accepts a date, "T" and a time with an optional fraction, and counts the result as UTC. The
// fraction needs at least one digit but is otherwise ignored, so "12:30:05.7" adds 12 * 3600 + 30
// * 60 + 5 = 45005 seconds to the day.
std::optional<std::int64_t> parse_pota_spot_time(std::string_view s) {
    std::size_t pos = 0;
    const auto year = digits(s, pos, 4);
    if (!year || !literal(s, pos, '-')) return std::nullopt;
    const auto month = digits(s, pos, 2);
    if (!month || !literal(s, pos, '-')) return std::nullopt;
    const auto day = digits(s, pos, 2);
    if (!day || !literal(s, pos, 'T')) return std::nullopt;
    const auto hour = digits(s, pos, 2);
    if (!hour || !literal(s, pos, ':')) return std::nullopt;
    const auto minute = digits(s, pos, 2);
    if (!minute || !literal(s, pos, ':')) return std::nullopt;
    const auto second = digits(s, pos, 2);
    if (!second) return std::nullopt;
    if (literal(s, pos, '.')) {
        const std::size_t start = pos;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
        if (pos == start) return std::nullopt;
    }
    // Anything left over fails the whole text, including a zone suffix such as "Z" or "+01:00".
    if (pos != s.size()) return std::nullopt;
    // The upper limit of the day is left to the round trip below, which knows the length of each
    // month. A leap second written as 60 is refused.
    if (*month < 1 || *month > 12 || *day < 1 || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    // A day the month does not have (30 February) does not round-trip.
    const std::int64_t days = days_from_civil(static_cast<int>(*year), *month, *day);
    if (civil_from_days(days) != Date{static_cast<int>(*year), *month, *day}) return std::nullopt;
    return days * 86400 + *hour * 3600 + *minute * 60 + *second;
}

// Looks for "qrt" as a whole word in any letter case: "QRT, thanks" matches, while "QRT73" is one
// longer word and does not.
bool mentions_qrt(std::string_view comment) {
    std::size_t i = 0;
    while (i < comment.size()) {
        if (!ascii_alnum(comment[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < comment.size() && ascii_alnum(comment[end])) ++end;
        if (text::ascii_iequals(comment.substr(i, end - i), "qrt")) return true;
        i = end;
    }
    return false;
}

// The rules shared by both programs. The caller passes an empty optional for a frequency or time
// it could not read, and either one rejects the spot.
std::optional<AcceptedSpot> accept_spot(std::string_view activator, std::optional<std::uint64_t> frequency_hz,
                                        std::optional<std::int64_t> at, std::string_view comment, std::int64_t now) {
    if (!frequency_hz) return std::nullopt;
    const auto band = model::band_for_frequency(*frequency_hz);
    if (!band || !at || activator.empty()) return std::nullopt;
    // Far-off times must not wrap around into "recent".
    std::int64_t age = 0;
    // The subtraction overflows only at extreme values. A negative time then lies in the far past
    // and gets the greatest age, so it is rejected; otherwise the time lies far in the future and
    // gets age 0.
    if (__builtin_sub_overflow(now, *at, &age)) age = *at < 0 ? std::numeric_limits<std::int64_t>::max() : 0;
    // A spot exactly kSpotMaxAge old is still kept, and one dated after now has a negative age and
    // passes too.
    if (age > kSpotMaxAge || mentions_qrt(comment)) return std::nullopt;
    return AcceptedSpot{std::string(*band), *frequency_hz, *at};
}

std::optional<SpotRow> read_pota_spot(const json::Value& spot, std::int64_t now) {
    std::string call = upper_member(spot, "activator");
    std::string comments = json_member_text(spot, "comments");
    const auto at = parse_pota_spot_time(json_member_text(spot, "spotTime"));
    const auto hz = spot_frequency_hz(json_member_text(spot, "frequency"));
    // accept_spot only views call and comments, so both must stay intact until it returns; they
    // are moved into the row afterwards.
    auto kept = accept_spot(call, hz, at, comments, now);
    if (!kept) return std::nullopt;
    SpotRow row{std::move(call),
                kept->frequency_hz,
                std::move(kept->band),
                upper_member(spot, "mode"),
                kept->at,
                {},
                json_member_text(spot, "locationDesc"),
                {}};
    // A spot without a reference still makes a row, only with an empty list.
    if (std::string code = upper_member(spot, "reference"); !code.empty())
        row.references.push_back({"POTA", std::move(code), json_member_text(spot, "name")});
    // The comment is kept unless the source member says "rbn" in any letter case.
    if (!text::ascii_iequals(json_member_text(spot, "source"), "rbn")) row.comment = std::move(comments);
    return row;
}

std::optional<SpotRow> read_wwff_spot(const json::Value& spot, std::int64_t now) {
    std::string call = upper_member(spot, "activator");
    std::string remarks = json_member_text(spot, "remarks");
    std::optional<std::int64_t> at;
    if (const json::Value* t = spot.find("spot_time"); t != nullptr) {
        // Only whole numbers count as a time; text or a fraction leaves it empty and the spot is
        // rejected. The unsigned case is bounded because a larger value would not fit a signed
        // 64-bit time.
        if (t->kind() == json::Value::Kind::signed_integer ||
            (t->kind() == json::Value::Kind::unsigned_integer &&
             t->as_u64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
            at = t->as_i64();
    }
    const auto hz = spot_frequency_hz(json_member_text(spot, "frequency_khz"));
    auto kept = accept_spot(call, hz, at, remarks, now);
    if (!kept) return std::nullopt;
    SpotRow row{
        std::move(call), kept->frequency_hz, std::move(kept->band), upper_member(spot, "mode"), kept->at, {}, {}, {}};
    if (std::string code = upper_member(spot, "reference"); !code.empty())
        row.references.push_back({"WWFF", std::move(code), json_member_text(spot, "reference_name")});
    // Reverse-beacon spots are recognised here by the words "via rbn" anywhere in the remarks,
    // compared in lower case.
    if (text::ascii_lower(remarks).find("via rbn") == std::string::npos) row.comment = std::move(remarks);
    return row;
}

std::vector<SpotRow> read_pota_spot_list(ByteView body, std::int64_t now) {
    std::vector<SpotRow> rows;
    for (json::Value& spot : read_array(body, "POTA")) {
        spot.sort_members();
        // Only a literal true drops the spot; a missing member, null or the text "true" does not.
        if (const json::Value* invalid = spot.find("invalid"); invalid && invalid->is_bool() && invalid->as_bool())
            continue;
        if (const json::Value* expire = spot.find("expire"); expire != nullptr) {
            // Zero is tested under both integer kinds, as either may hold it. An expire value that
            // is text or a fraction does not drop the spot.
            const bool over = (expire->kind() == json::Value::Kind::signed_integer && expire->as_i64() <= 0) ||
                              (expire->kind() == json::Value::Kind::unsigned_integer && expire->as_u64() == 0);
            if (over) continue;
        }
        if (auto row = read_pota_spot(spot, now)) rows.push_back(std::move(*row));
    }
    return rows;
}

std::vector<SpotRow> read_wwff_spot_list(ByteView body, std::int64_t now) {
    std::vector<SpotRow> rows;
    for (json::Value& spot : read_array(body, "WWFF")) {
        spot.sort_members();
        if (auto row = read_wwff_spot(spot, now)) rows.push_back(std::move(*row));
    }
    return rows;
}

// Each output row is the newest of its group and sets the call, frequency, band and time; older
// rows only add references and fill empty fields.
std::vector<SpotRow> merge_spots(const std::vector<std::vector<SpotRow>>& lists) {
    std::vector<SpotRow> all;
    for (const auto& list : lists) all.insert(all.end(), list.begin(), list.end());
    // The sort must come before grouping, since the first row met opens a group. Being stable, it
    // lets the earlier list win between equal times.
    std::stable_sort(all.begin(), all.end(), [](const SpotRow& a, const SpotRow& b) { return a.at > b.at; });

    std::vector<SpotRow> out;
    for (SpotRow& row : all) {
        // Against the row that opened the group, so a chain of close spots
        // does not creep along the band.
        auto kept = std::find_if(out.begin(), out.end(), [&](const SpotRow& o) {
            // The smaller is taken from the larger because an unsigned difference would wrap to a
            // huge distance.
            const std::uint64_t apart = o.frequency_hz > row.frequency_hz ? o.frequency_hz - row.frequency_hz
                                                                          : row.frequency_hz - o.frequency_hz;
            return o.call == row.call && apart <= kSpotMergeDistanceHz;
        });
        if (kept == out.end()) {
            out.push_back(std::move(row));
            continue;
        }
        for (SpotReference& ref : row.references) {
            // Codes alone are compared, so a source fetched twice does not list its references
            // twice.
            const bool known = std::any_of(kept->references.begin(), kept->references.end(),
                                           [&](const SpotReference& r) { return r.code == ref.code; });
            if (!known) kept->references.push_back(std::move(ref));
        }
        // Rows arrive newest first, so each gap is filled by the most recent row that has a value.
        if (kept->place.empty()) kept->place = std::move(row.place);
        if (kept->comment.empty()) kept->comment = std::move(row.comment);
        if (kept->mode.empty()) kept->mode = std::move(row.mode);
    }
    // Runs last because merging appends references in order of age; the partition puts POTA ones
    // first and otherwise keeps that order.
    for (SpotRow& row : out)
        std::stable_partition(row.references.begin(), row.references.end(),
                              [](const SpotReference& r) { return r.program == "POTA"; });
    return out;
}

}  // namespace korvale::spotting
