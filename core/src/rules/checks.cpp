/*
 * Decides whether a rule pack is acceptable and brings counted-field and grid texts into the one
 * form used for comparison. A pack runs through a fixed table of small steps; each returns no
 * value when satisfied or a message, and the first message ends the run. Later steps lean on
 * earlier ones, so the order of the table is part of the logic. rule_pack_problem hands the
 * message back, while validate_rule_pack throws it. The normalizers work apart from the table, but
 * the counted-field step calls normalize_reference_code to test an example. No state is kept
 * between calls.
 */
#include "rules/checks.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "base/time.hpp"

namespace korvale::rules {

namespace {

using Problem = std::optional<std::string>;

// Accepts printable ASCII from 0x21 to 0x7E except lower-case letters and the comma; starting at
// 0x21 shuts out the space. An empty text passes, since all_of holds for no elements, so callers
// test for empty first.
bool upper_ascii_value(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x21 && c <= 0x7E && !(c >= 'a' && c <= 'z') && c != ',';
    });
}

template <class Pred>
bool all_bytes(std::string_view s, Pred ok) {
    // The cast keeps bytes from 0x80 up positive where char is signed, so the predicates compare
    // plain byte values.
    return std::all_of(s.begin(), s.end(), [&](char c) { return ok(static_cast<unsigned char>(c)); });
}

bool is_upper_digit_underscore(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

using model::has_repeated_element;

template <class T>
bool holds(const std::vector<T>& items, const T& x) {
    return std::find(items.begin(), items.end(), x) != items.end();
}

// True when the dimension is part of the unique key or is the multiplier. A pack without scoring
// uses no dimension, so callers need no test of their own.
bool scoring_uses(const RulePack& pack, Field f) {
    return pack.scoring && (holds(pack.scoring->unique_by, f) || pack.scoring->multiplier == f);
}

// Names the contact already holds in a member of its own.
bool held_elsewhere(std::string_view adif) {
    static constexpr std::string_view own[] = {"BAND",       "CALL",         "FREQ",          "MODE",
                                               "COMMENT",    "SUBMODE",      "TIME_ON",       "OPERATOR",
                                               "QSO_DATE",   "RST_RCVD",     "RST_SENT",      "TIME_OFF",
                                               "GRIDSQUARE", "QSO_DATE_OFF", "MY_GRIDSQUARE", "STATION_CALLSIGN"};
    if (std::find(std::begin(own), std::end(own), adif) != std::end(own)) return true;
    // Covers whole families by shape: SOTA_REF and MY_SOTA_REF both end in _REF and need no entry
    // in the table.
    if (adif.starts_with("APP_KORVALE_") || adif.ends_with("_REF")) return true;
    std::string_view bare = adif;
    // The prefix is dropped only for the four names below: MY_SIG is held just as SIG is. The
    // table above is compared with the full name, so MY_GRIDSQUARE needs its own entry there.
    if (bare.starts_with("MY_")) bare.remove_prefix(3);
    return bare == "SIG" || bare == "IOTA" || bare == "SIG_INFO" || bare == "VUCC_GRIDS";
}

// An unsigned decimal with an optional leading "+" that fits in 32 bits.
std::optional<std::uint32_t> parse_u32(std::string_view s) {
    // std::from_chars does not take a plus sign, so one is removed first. A second one fails the
    // digit test, so "+14" gives 14 and "++14" gives nothing.
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty() || !all_bytes(s, [](unsigned char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::uint32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The digits are already known to be good, so what fails here is size: 4294967295 is read and
    // 4294967296 is out of range.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Checks the field from the outside in: its place in the pack, its name and label, the one source
// of its values, and last the example, which needs the values to be sound.
Problem counted_field_problem(const RulePack& pack, const CountedField& f) {
    if (pack.reference_program) return "a program has either a reference field or a counted field, not both";
    if (f.adif.empty() || f.adif.size() > 32 || !all_bytes(f.adif, is_upper_digit_underscore))
        return "counted field must be an ADIF name of up to 32 characters A-Z, 0-9 and _";
    if (held_elsewhere(f.adif)) return f.adif + " cannot be a counted field: the contact already holds it elsewhere";
    if (text::trim(f.label).empty() || f.label.size() > 32) return "counted field label must have 1-32 bytes";
    const auto& v = f.values;
    // Counts the sources present. An empty list counts as not given, so a pack with no range, no
    // pattern and an empty list gives 0 and is refused, as a range together with a list gives 2.
    const int given = int(v.range.has_value()) + int(!v.list.empty()) + int(v.pattern.has_value());
    if (given != 1) return "counted field values must be exactly one of range, list or pattern";
    // Equal ends are allowed: 5-5 is a range of one value. The upper limit bounds what
    // counted_field_value_set may list.
    if (v.range && ((*v.range)[0] > (*v.range)[1] || (*v.range)[1] > 100000))
        return "counted field range must be ascending within 0-100000";
    if (v.list.size() > 1024) return "counted field list is too long";
    // Entries must already be upper case because normalize_reference_code upper-cases the typed
    // text and then compares exactly; a lower-case entry could not be matched.
    for (const auto& entry : v.list)
        if (entry.empty() || entry.size() > 32 || !upper_ascii_value(entry))
            return "counted field values must be uppercase ASCII without spaces or commas";
    if (has_repeated_element(v.list)) return "duplicate counted field value";
    if (v.pattern) {
        if (auto p = reference_format_problem({f.example.value_or("X"), v.pattern})) return p;
    }
    if (f.example) {
        if (f.example->empty() || f.example->size() > 32) return "counted field example must have 1-32 characters";
        // A range or list can confirm the example, and does so after normalization: "007" is a
        // good example for the range 1-20, because it becomes "7". A pattern is left out because
        // normalize_reference_code does not run it.
        if (!v.pattern && !normalize_reference_code(f, *f.example))
            return "counted field example is not one of its values";
    }
    return std::nullopt;
}

// Leaves out untouched when there is no date, so the caller sees an open end. The parsed instant
// goes to out and the result carries only a problem.
Problem date_problem(const std::optional<std::string>& date, std::optional<UtcTime>& out) {
    if (!date) return std::nullopt;
    // The Z is demanded before parsing, so a time written with the offset +00:00 is refused though
    // it names the same instant. The test for empty comes first because back() needs a character.
    if (date->empty() || date->back() != 'Z') return "rule dates must be UTC";
    auto parsed = parse_rfc3339(*date);
    if (!parsed) return parsed.error();
    out = parsed->utc;
    return std::nullopt;
}

// Shared by bands, modes and required calls, hence the general wording. An empty list is fine;
// otherwise up to 64 distinct names of 1-32 bytes.
Problem names_problem(const std::vector<std::string>& names) {
    if (names.size() > 64) return "invalid filter/requirement values";
    for (const auto& n : names)
        if (n.empty() || n.size() > 32) return "invalid filter/requirement values";
    if (has_repeated_element(names)) return "duplicate filter/requirement value";
    return std::nullopt;
}

bool is_v3(const RulePack& pack) { return pack.format == "darered/3"; }
// Compares whole names, so an unknown format such as "darered/4" counts as neither second nor
// third, not as something later.
bool is_v2_or_later(const RulePack& pack) { return is_v3(pack) || pack.format == "darered/2"; }

// What only the third format admits.
Problem third_format_problem(const RulePack& pack) {
    const Filter& filter = pack.filter;
    const bool uses_v3 = pack.field || (pack.logging && (!pack.logging->sent.empty() || pack.logging->received)) ||
                         !filter.dxcc.empty() || !filter.credit.empty() || scoring_uses(pack, Field::field) ||
                         scoring_uses(pack, Field::wpx_prefix) ||
                         (pack.requirements && !pack.requirements->activation_unique_by.empty());
    // Runs before the format name itself is judged. A pack of an unknown format that has a counted
    // field is therefore told that it needs darered/3, not that its format is unsupported.
    if (!is_v3(pack) && uses_v3)
        return "counted fields, the DXCC filter, credited channels, the sent and received exchange, the field and "
               "wpx_prefix dimensions and activation_unique_by require darered/3";
    return std::nullopt;
}

// The key of an activation.
Problem activation_key_problem(const RulePack& pack) {
    // An earlier format with such a key was refused by the previous step, so leaving here hides
    // nothing.
    if (!is_v3(pack) || !pack.requirements || pack.requirements->activation_unique_by.empty()) return std::nullopt;
    const auto& key = pack.requirements->activation_unique_by;
    if (pack.role != Role::activator || !pack.reference_program)
        return "activation_unique_by belongs to an activator program with a reference_program";
    const bool allowed = std::all_of(key.begin(), key.end(), [](Field f) {
        return f == Field::remote_call || f == Field::band || f == Field::mode || f == Field::remote_reference;
    });
    // The key must contain remote_call: remote_call with band passes, band with mode does not, and
    // remote_call twice is refused as a repeat.
    if (!holds(key, Field::remote_call) || !allowed || has_repeated_element(key))
        return "activation_unique_by takes remote_call and any of band, mode and remote_reference, each once";
    return std::nullopt;
}

// A list of credited channels has meaning only when the filter asks for confirmation, so it cannot
// stand without confirmed_only.
Problem credited_channels_problem(const RulePack& pack) {
    if (!pack.filter.credit.empty() && !pack.filter.confirmed_only) return "credited channels need confirmed_only";
    if (has_repeated_element(pack.filter.credit)) return "a credited channel is named twice";
    return std::nullopt;
}

Problem pack_counted_field_problem(const RulePack& pack) {
    return pack.field ? counted_field_problem(pack, *pack.field) : std::nullopt;
}

Problem dxcc_filter_problem(const RulePack& pack) {
    const auto& dxcc = pack.filter.dxcc;
    if (dxcc.size() > 64 || has_repeated_element(dxcc) ||
        std::any_of(dxcc.begin(), dxcc.end(), [](std::uint16_t d) { return d < 1 || d > 999; }))
        return "invalid DXCC filter";
    return std::nullopt;
}

Problem field_dimension_problem(const RulePack& pack) {
    if (pack.scoring && !pack.field && scoring_uses(pack, Field::field))
        return "the field dimension requires a counted field";
    return std::nullopt;
}

Problem contest_logging_problem(const RulePack& pack) {
    const auto& logging = pack.logging;
    if (!logging) return std::nullopt;
    // Covers the contest identifier and label. The sent and received parts need the third format,
    // which the first step has already enforced.
    if (!is_v2_or_later(pack)) return "logging fields require darered/2";
    const auto& id = logging->contest_id;
    if (id.empty() || id.size() > 64 || !all_bytes(id, [](unsigned char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        }))
        return "invalid contest identifier";
    // The label is trimmed for the empty test but measured untrimmed, so a label of blanks is
    // refused and surrounding blanks count towards the 128 bytes.
    if (logging->exchange_label &&
        (text::trim(*logging->exchange_label).empty() || logging->exchange_label->size() > 128))
        return "invalid exchange label";
    if (has_repeated_element(logging->sent)) return "a sent exchange part is named twice";
    if (logging->received && *logging->received != ExchangePart::cq_zone &&
        *logging->received != ExchangePart::itu_zone)
        return "the received exchange can only name a zone";
    return std::nullopt;
}

Problem pack_reference_format_problem(const RulePack& pack) {
    if (!pack.reference_format) return std::nullopt;
    if (!is_v2_or_later(pack)) return "reference_format requires darered/2";
    // counted_field_problem refuses a counted field beside a reference program, so a pack that
    // gets through has at most one of a counted field and a reference format.
    if (!pack.reference_program) return "reference_format requires reference_program";
    return reference_format_problem(*pack.reference_format);
}

Problem presentation_problem(const RulePack& pack) {
    const auto& pres = pack.presentation;
    if (!pres) return std::nullopt;
    if (!is_v2_or_later(pack)) return "presentation requires darered/2";
    // Sizes are in bytes, so text outside ASCII reaches a limit with fewer characters.
    if (pres->unit.size() > 64 || pres->description.size() > 512 || pres->notes.size() > 16 ||
        std::any_of(pres->notes.begin(), pres->notes.end(), [](const std::string& n) { return n.size() > 1024; }))
        return "presentation is too large";
    if (pres->icon != "globe" && pres->icon != "trophy" && pres->icon != "map") return "unsupported program icon";
    return std::nullopt;
}

Problem format_problem(const RulePack& pack) {
    if (!is_v2_or_later(pack) && pack.format != "darered/1") return "unsupported rule format";
    return std::nullopt;
}

// What each format requires of scoring, requirements and exports.
Problem format_requirements_problem(const RulePack& pack) {
    if (pack.format == "darered/1") {
        if (pack.filter.confirmed_only) return "DXCC and confirmation rules require darered/2";
        // Without scoring the pack is refused either way; the test for requirements only picks the
        // message that fits.
        if (!pack.scoring) {
            if (pack.requirements) return "scoring and requirements must appear together";
            return "darered/1 requires scoring and does not support exports";
        }
        if (scoring_uses(pack, Field::dxcc)) return "DXCC and confirmation rules require darered/2";
        if (!pack.requirements) return "scoring and requirements must appear together";
        if (!pack.exports.empty()) return "darered/1 requires scoring and does not support exports";
    } else {
        if (pack.scoring.has_value() != pack.requirements.has_value())
            return "scoring and requirements must appear together";
        if (!pack.scoring && pack.exports.empty()) return "empty rule pack";
        if (pack.exports.size() > 16) return "too many export recipes";
    }
    return std::nullopt;
}

Problem export_recipes_problem(const RulePack& pack) {
    for (std::size_t i = 0; i < pack.exports.size(); ++i) {
        if (auto p = model::check_export_recipe(pack.exports[i], pack.reference_program)) return p;
        // Looks back at earlier recipes only, so a pair is compared once. With the limit of 16
        // recipes set by the previous step, that is at most 120 comparisons.
        for (std::size_t j = 0; j < i; ++j)
            if (pack.exports[j].id == pack.exports[i].id) return "duplicate export recipe id";
    }
    return std::nullopt;
}

Problem identity_problem(const RulePack& pack) {
    // Lower case and dots are allowed here, unlike in a contest identifier.
    if (pack.id.empty() || pack.id.size() > 128 || !all_bytes(pack.id, [](unsigned char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                   c == '_';
        }))
        return "invalid program id";
    if (pack.name.empty() || pack.name.size() > 256 || pack.version == 0) return "invalid name/version";
    return std::nullopt;
}

// Bounds the numbers and list lengths. A unique key holds at most four dimensions, and points
// start at 1, so a contact cannot be worth nothing. The minimum score may reach one million
// million, which needs more than 32 bits.
Problem limits_problem(const RulePack& pack) {
    if (pack.scoring &&
        (pack.scoring->points < 1 || pack.scoring->points > 1000000 || pack.scoring->unique_by.size() > 4))
        return "invalid scoring limits";
    if (pack.requirements &&
        (pack.requirements->minimum_score > 1000000000000ULL || pack.requirements->required_calls.size() > 64))
        return "invalid requirements";
    return std::nullopt;
}

Problem name_lists_problem(const RulePack& pack) {
    if (auto p = names_problem(pack.filter.bands)) return p;
    if (auto p = names_problem(pack.filter.modes)) return p;
    if (pack.requirements) return names_problem(pack.requirements->required_calls);
    return std::nullopt;
}

Problem time_window_problem(const RulePack& pack) {
    std::optional<UtcTime> start, end;
    if (auto p = date_problem(pack.filter.start_utc, start)) return p;
    if (auto p = date_problem(pack.filter.end_utc, end)) return p;
    // The start must lie strictly before the end, so equal instants are refused. With one end
    // missing the window is open on that side and there is nothing to compare.
    if (start && end && !(*start < *end)) return "empty rule time interval";
    return std::nullopt;
}

// based_on names a SHA-256 digest.
Problem based_on_problem(const RulePack& pack) {
    if (!pack.based_on) return std::nullopt;
    auto bytes = hex_decode(*pack.based_on);
    if (!bytes) return bytes.error();
    // The digest is 32 bytes, which is 64 hexadecimal digits. Text that does not decode has
    // already returned with the decoder's own message.
    if (bytes->size() != 32) return "based_on must be a SHA-256 digest";
    return std::nullopt;
}

// Earlier steps ask only whether the program is present; this one refuses a name that is present
// but empty or longer than 128 bytes.
Problem reference_program_problem(const RulePack& pack) {
    if (pack.reference_program && (pack.reference_program->empty() || pack.reference_program->size() > 128))
        return "invalid reference program";
    return std::nullopt;
}

Problem reference_dimensions_problem(const RulePack& pack) {
    if (!pack.reference_program &&
        (scoring_uses(pack, Field::local_reference) || scoring_uses(pack, Field::remote_reference)))
        return "reference field requires reference_program";
    if (pack.scoring) {
        const auto& key = pack.scoring->unique_by;
        // Counts places in the unique key, so the same reference named twice is refused as well as
        // one of each. The multiplier is not counted: a key with local_reference may be multiplied
        // by remote_reference.
        const auto refs = std::count_if(key.begin(), key.end(), [](Field f) {
            return f == Field::local_reference || f == Field::remote_reference;
        });
        if (refs > 1) return "only one reference dimension supported in a unique key";
    }
    return std::nullopt;
}

// The steps in the order their problems are reported: a pack with several
// problems is refused for the first.
constexpr Problem (*kSteps[])(const RulePack&) = {
    third_format_problem,
    activation_key_problem,
    credited_channels_problem,
    pack_counted_field_problem,
    dxcc_filter_problem,
    field_dimension_problem,
    contest_logging_problem,
    pack_reference_format_problem,
    presentation_problem,
    format_problem,
    format_requirements_problem,
    export_recipes_problem,
    identity_problem,
    limits_problem,
    name_lists_problem,
    time_window_problem,
    based_on_problem,
    reference_program_problem,
    reference_dimensions_problem,
};

// A new check takes effect only once it is listed in kSteps. Place it after the steps whose
// outcome it relies on, and remember that moving a step changes which message a pack with several
// problems gets.
Problem check(const RulePack& pack) {
    for (const auto step : kSteps)
        if (auto p = step(pack)) return p;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> rule_pack_problem(const RulePack& pack) { return check(pack); }

// Throws Error with the text that rule_pack_problem would return for the same pack, and returns
// quietly when there is none.
void validate_rule_pack(const RulePack& pack) {
    if (auto p = check(pack)) throw Error(std::move(*p));
}

// Serves both a pack's reference format and the pattern of a counted field. The example is judged
// first and must be sound even when there is no pattern; a missing pattern is accepted, an empty
// one is not.
std::optional<std::string> reference_format_problem(const ReferenceFormat& format) {
    const auto& example = format.example;
    if (example.empty() || example.size() > 32) return "reference example must have 1-32 characters";
    if (!upper_ascii_value(example)) return "reference example must be uppercase ASCII without spaces or commas";
    if (!format.pattern) return std::nullopt;
    const std::string& pattern = *format.pattern;
    if (pattern.size() > 256) return "reference pattern is too long";
    // Both anchors are needed so that the pattern describes the whole code and not a part of it.
    // The empty test must come first, since front() and back() need a character.
    if (pattern.empty() || pattern.front() != '^' || pattern.back() != '$')
        return "reference pattern must be anchored with ^ and $";
    // Copies the pattern without its plain groups "(?:", so that any "(?" still found marks
    // another construct. "^(?:A|B)$" becomes "^A|B)$" and passes, while "^(?=A)A1$" keeps its
    // lookahead and is refused. The copy serves this search only; the other searches and the parse
    // use the full pattern.
    std::string rest;
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern.compare(i, 3, "(?:") == 0) {
            i += 3;
            continue;
        }
        rest.push_back(pattern[i++]);
    }
    if (rest.find("(?") != std::string::npos || pattern.find("[[:") != std::string::npos ||
        pattern.find("\\A") != std::string::npos || pattern.find("\\z") != std::string::npos)
        return "reference pattern uses syntax the entry form cannot run";
    if (!reference_pattern_parses(pattern)) return "reference pattern is not a valid expression";
    return std::nullopt;
}

// Returns the form in which a value is to be compared, or nothing when the text is not a value of
// the field. Blanks around the text and letter case do not matter.
std::optional<std::string> normalize_reference_code(const CountedField& field, std::string_view text) {
    const auto trimmed = text::trim(text);
    if (trimmed.empty()) return std::nullopt;
    std::string code = text::ascii_upper(trimmed);
    if (code.size() > 32) return std::nullopt;
    const auto& v = field.values;
    if (v.range) {
        const auto n = parse_u32(code);
        if (!n || *n < (*v.range)[0] || *n > (*v.range)[1]) return std::nullopt;
        // Writing the number back gives every spelling one form: "7", "007" and "+7" all become
        // "7" and so count as the same value.
        return std::to_string(*n);
    }
    if (!v.list.empty()) {
        if (!holds(v.list, code)) return std::nullopt;
        return code;
    }
    // What is left is a pattern: the code comes back trimmed, upper-cased and held to 32 bytes,
    // without the pattern being run.
    return code;
}

// Lists the values in normalized form. No result means that they cannot be listed, as with a
// pattern, while an empty list means a range outside the checked bounds; callers should keep the
// two apart.
std::optional<std::vector<std::string>> counted_field_value_set(const CountedField& field) {
    const auto& v = field.values;
    if (v.range) {
        // Only a checked range is listed: an unchecked one could ask for four
        // billion texts.
        if ((*v.range)[0] > (*v.range)[1] || (*v.range)[1] > 100000) return std::vector<std::string>{};
        std::vector<std::string> out;
        // Both ends are included: 1-3 gives "1", "2" and "3", and the widest range, 0-100000,
        // gives 100001 texts. The texts match what normalize_reference_code returns.
        for (std::uint64_t n = (*v.range)[0]; n <= (*v.range)[1]; ++n) out.push_back(std::to_string(n));
        return out;
    }
    if (!v.list.empty()) return v.list;
    return std::nullopt;
}

// Reduces a Maidenhead locator to its four-character field and square: "jo62qm" gives "JO62".
// Characters after the fourth are dropped without being looked at.
std::optional<std::string> normalize_field_value(std::string_view text) {
    const std::string s = text::ascii_upper(text::trim(text));
    // Must precede the tests below, which read the first four characters by index.
    if (s.size() < 4) return std::nullopt;
    const auto letter = [](char c) { return c >= 'A' && c <= 'R'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!letter(s[0]) || !letter(s[1]) || !digit(s[2]) || !digit(s[3])) return std::nullopt;
    return s.substr(0, 4);
}

}  // namespace korvale::rules
