#include "adif/tokenizer.hpp"

#include <deque>
#include <optional>
#include <string>

#include "base/integer.hpp"
#include "base/text.hpp"

namespace korvale::adif {
namespace {

// text::trim, without its call for the usual text with nothing to trim.
std::string_view trimmed(std::string_view s) {
    const auto plain = [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; };
    return !s.empty() && plain(s.front()) && plain(s.back()) ? s : text::trim(s);
}

// A field specifier, "<" NAME [":" LENGTH [":" TYPE]] ">", as written.
struct Specifier {
    std::size_t open = std::string_view::npos;   // the "<"
    std::size_t close = std::string_view::npos;  // the ">"; npos: never closed
    std::string_view name;                       // trimmed, not yet upper-cased
    std::string_view length_text;                // trimmed
    std::optional<std::uint64_t> length;         // none: no length, or not a number
    bool has_length = false;
    bool opens_again = false;  // a "<" before the ">"
};

// Read in one pass: a specifier is a few bytes, where a search for each of
// ">", ":" and "<" would cost more in calls than in bytes.
Specifier specifier_at(std::string_view text, std::size_t open) {
    Specifier s;
    s.open = open;
    std::size_t colon = std::string_view::npos;  // before the length
    std::size_t type = std::string_view::npos;   // after it
    std::size_t i = open + 1;
    for (; i < text.size() && text[i] != '>'; ++i) {
        if (text[i] == '<') s.opens_again = true;
        if (text[i] != ':') continue;
        if (colon == std::string_view::npos)
            colon = i;
        else if (type == std::string_view::npos)
            type = i;
    }
    if (i == text.size()) return s;
    s.close = i;
    s.name = trimmed(text.substr(open + 1, (colon == std::string_view::npos ? i : colon) - open - 1));
    if (colon == std::string_view::npos) return s;
    s.has_length = true;
    s.length_text = trimmed(text.substr(colon + 1, (type == std::string_view::npos ? i : type) - colon - 1));
    // Up to 19 digits cannot overflow; anything else is parse_u64's to judge.
    if (const std::string_view d = s.length_text; !d.empty() && d.size() < 20) {
        std::uint64_t value = 0;
        bool digits = true;
        for (const char c : d) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (digits) {
            s.length = value;
            return s;
        }
    }
    if (const auto parsed = parse_u64(s.length_text)) s.length = *parsed;
    return s;
}

// Whether the reading takes the specifier as a field where it stands: a
// "<" then a "<" again before the ">" is text ("I <3 <NAME:3>..."), and
// so is a tag it would refuse. `blank_record`: the record holds no field
// yet, so a tag without a length before only white space is passed over.
bool reads_as_field(std::string_view text, const Specifier& s, bool in_header, bool blank_record) {
    if (s.close == std::string_view::npos || s.name.empty() || s.opens_again) return false;
    if (s.length) return true;
    if (s.name.size() == 3 && (text::ascii_iequals(s.name, "EOR") || text::ascii_iequals(s.name, "EOH"))) return true;
    if (s.has_length) return false;
    if (in_header) return true;
    if (!blank_record) return false;
    const std::size_t next = text.find('<', s.close + 1);
    return text::trim(text.substr(s.close + 1, next == std::string_view::npos ? next : next - s.close - 1)).empty();
}

// The byte position after n characters from pos, or npos when the text
// holds fewer.
std::size_t after_characters(std::string_view text, std::size_t pos, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) {
        if (pos >= text.size()) return std::string_view::npos;
        text::next_code_point(text, pos);
    }
    return pos;
}

// The byte position after n UTF-16 units from pos (a character beyond the
// Basic Multilingual Plane counts two), or npos when the text holds fewer
// or the count ends inside such a character. JTDX counts its lengths so
// while it writes the text in UTF-8.
std::size_t after_utf16_units(std::string_view text, std::size_t pos, std::uint64_t n) {
    std::uint64_t units = 0;
    while (units < n) {
        if (pos >= text.size()) return std::string_view::npos;
        units += text::next_code_point(text, pos) > 0xFFFF ? 2 : 1;
    }
    return units == n ? pos : std::string_view::npos;
}

// The trimmed name in upper case: a view into the text where it is
// written so already (as most files write it), else into `room`.
std::string_view upper_name(std::string_view name, std::deque<std::string>& room) {
    bool upper = true;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) return room.emplace_back(text::to_upper(name));
        upper = upper && !(u >= 'a' && u <= 'z');
    }
    return upper ? name : room.emplace_back(text::ascii_upper(name));
}

void store(std::vector<Field>& fields, std::string_view name, std::string_view value) {
    if (!value.empty()) fields.push_back(Field{name, value});
}

// One value per name: a later field of the same name wins.
void merge_into(Record& record, std::span<const Field> fields) {
    for (const Field& f : fields) {
        if (const auto it = record.find(f.name); it != record.end())
            it->second.assign(f.value);
        else
            record.emplace(std::string(f.name), std::string(f.value));
    }
}

// Where a reading error stands, for the operator to find it in the file:
// " (record 3, line 12, column 40)", the column counted in characters.
std::string position_of(std::string_view text, std::size_t at, std::size_t record) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < at && i < text.size(); ++i)
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    std::size_t column = 1;
    for (std::size_t pos = line_start; pos < at;) {
        text::next_code_point(text, pos);
        ++column;
    }
    std::string where = record == 0 ? std::string(" (header") : " (record " + std::to_string(record);
    return where + ", line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

// Hands each record's fields to on_record as soon as it ends, so that a
// long file never holds more than one record's fields, and those as views.
template <class OnRecord>
AdifFields read_tokens(std::string_view text, OnRecord&& on_record) {
    if (!text::is_valid_utf8(text)) throw Error("the ADIF text is not UTF-8");
    AdifFields out;
    const std::string_view lead = text::trim_start(text);
    bool in_header = lead.empty() || lead.front() != '<';
    std::vector<Field> current;
    std::deque<std::string> names;  // the current record's names that the text holds otherwise
    // The cut values of the current record, relabelled as header fields
    // when the record turns out to be the header.
    std::size_t current_cuts = 0;
    const auto next_record = [&] {
        current.clear();
        names.clear();
        current_cuts = out.cut_values.size();
    };
    const auto into_header = [&] {
        merge_into(out.header, current);
        for (std::size_t i = current_cuts; i < out.cut_values.size(); ++i) out.cut_values[i].record = 0;
        next_record();
    };
    std::size_t pos = 0;
    std::size_t open = 0;
    // The specifier after the last value, read when choosing its end: the
    // loop takes it from here instead of reading it again.
    Specifier ahead;
    const auto fail = [&](std::string message) {
        return message + position_of(text, open, in_header ? 0 : out.records + 1);
    };
    // Whether a value may end at `end`: there, white space skipped, the text
    // ends or a field begins.
    const auto ends_value = [&](std::size_t end, bool blank_record) {
        if (end == std::string_view::npos) return false;
        std::size_t at = end;
        if (at < text.size() && text[at] != '<') at = text.size() - text::trim_start(text.substr(at)).size();
        if (at == text.size()) return true;
        if (text[at] != '<') return false;
        if (ahead.open != at) ahead = specifier_at(text, at);
        return reads_as_field(text, ahead, in_header, blank_record);
    };
    while (true) {
        open = text.find('<', pos);
        if (open == std::string_view::npos) break;
        const Specifier spec = ahead.open == open ? ahead : specifier_at(text, open);
        if (spec.close == std::string_view::npos) throw Error(fail("a field specifier is never closed"));
        const std::string_view name = upper_name(spec.name, names);
        const std::size_t p = spec.close + 1;
        if (name == "EOH") {
            into_header();
            in_header = false;
            pos = p;
            continue;
        }
        if (name == "EOR") {
            on_record(++out.records, std::span<const Field>(current));
            next_record();
            pos = p;
            continue;
        }
        if (name.empty()) throw Error(fail("a field specifier has no name"));

        if (!spec.has_length) {
            std::size_t next = text.find('<', p);
            if (next == std::string_view::npos) next = text.size();
            const std::string_view between = text.substr(p, next - p);
            if (in_header) {
                store(current, name, text::trim(between));
                pos = next;
            } else if (current.empty() && text::trim(between).empty()) {
                pos = p;
            } else {
                throw Error(fail("field " + std::string(name) + " has no length"));
            }
            continue;
        }

        if (!spec.length)
            throw Error(fail("field " + std::string(name) + " has an unreadable length"),
                        Error(parse_u64(spec.length_text).error()));
        const std::uint64_t n = *spec.length;
        // The value's end by bytes, then by UTF-16 units, then by characters:
        // each count covers at least as much text as the one before, so the
        // first end a field follows is the nearest. An end before a "<" that
        // begins no field is no end: else "😀<" counted in characters would
        // stop after the emoji (two UTF-16 units) and leave its "<" to be
        // read as a tag.
        const bool blank_record = n == 0 && current.empty();
        const bool bytes_fit = n <= text.size() - p && text::is_char_boundary(text, p + n);
        std::size_t end = bytes_fit ? p + n : std::string_view::npos;
        if (!ends_value(end, blank_record)) {
            end = after_utf16_units(text, p, n);
            if (!ends_value(end, blank_record)) end = after_characters(text, p, n);
            if (!ends_value(end, blank_record)) end = std::string_view::npos;
        }
        if (end != std::string_view::npos) {
            store(current, name, text.substr(p, end - p));
            pos = end;
            continue;
        }
        if (bytes_fit && text.substr(p, n).find('<') == std::string_view::npos) {
            std::size_t next = text.find('<', p + n);
            if (next == std::string_view::npos) next = text.size();
            out.cut_values.push_back(
                CutValue{out.records + 1, std::string(name), std::string(text.substr(p + n, next - p - n))});
            store(current, name, text.substr(p, n));
            pos = next;
            continue;
        }
        // One message, so that the reply carries the whole reason.
        throw Error(fail("cannot read the value of field " + std::string(name) + ": its declared length of " +
                         std::to_string(n) + " does not reach the next field, read either as bytes or as characters"));
    }
    if (in_header)
        into_header();
    else if (!current.empty())
        on_record(++out.records, std::span<const Field>(current));
    return out;
}

}  // namespace

void FieldNotes::add(std::size_t record, std::string field) {
    ++count;
    if (examples.size() < kExamples) examples.push_back(FieldNote{record, std::move(field)});
}

AdifRead tokenize_adif(std::string_view text, std::string_view station_callsign, bool require_station_callsign) {
    std::vector<model::Qso> contacts;
    std::vector<bool> four_digit_times;
    AdifRead out =
        tokenize_adif_each(text, station_callsign, require_station_callsign, [&](model::Qso&& qso, bool four_digits) {
            contacts.push_back(std::move(qso));
            four_digit_times.push_back(four_digits);
        });
    out.contacts = std::move(contacts);
    out.four_digit_times = std::move(four_digit_times);
    return out;
}

AdifRead tokenize_adif_each(std::string_view text, std::string_view station_callsign, bool require_station_callsign,
                            const ContactFn& on_contact) {
    AdifRead out;
    const auto convert = [&](std::size_t n, std::span<const Field> fields) {
        Record record;
        merge_into(record, fields);
        const auto time_on = record.find("TIME_ON");
        const bool four_digits = time_on != record.end() && time_on->second.size() == 4;
        std::optional<std::string> call;
        if (const auto it = record.find("CALL"); it != record.end()) call = it->second;
        if (require_station_callsign) {
            const auto station = record.find("STATION_CALLSIGN");
            if (station == record.end() || text::trim(station->second).empty()) {
                out.skipped.push_back(SkippedRecord{n, std::move(call), "missing explicit STATION_CALLSIGN"});
                return;
            }
        }
        RecordNotes notes;
        auto qso = adif_record_to_qso(std::move(record), station_callsign, &notes);
        if (qso) {
            on_contact(std::move(*qso), four_digits);
            if (notes.end_dated) ++out.ends_dated;
            for (std::string& name : notes.trimmed) out.trimmed.add(n, std::move(name));
            for (std::string& name : notes.left_out) out.left_out.add(n, std::move(name));
        } else {
            out.skipped.push_back(SkippedRecord{n, std::move(call), qso.error().full_text()});
        }
    };
    AdifFields tokens = read_tokens(text, convert);
    out.header = std::move(tokens.header);
    out.cut_values = std::move(tokens.cut_values);
    return out;
}

AdifFields read_adif_fields(std::string_view text, const FieldsFn& on_record) { return read_tokens(text, on_record); }

AdifRead parse_adif_text(std::string_view text, std::string_view station_callsign) {
    return tokenize_adif(text, station_callsign, false);
}

}  // namespace korvale::adif
