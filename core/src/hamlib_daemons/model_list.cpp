/*
 * Runs the program with --list, cuts the output into rows and sorts them, then runs it again with
 * --version. Without a single usable row the result is an error, while a failed version query
 * costs only the version.
 */
#include "hamlib_daemons/model_list.hpp"

#include <algorithm>

#include "base/numbers.hpp"
#include "base/text.hpp"
#include "bounded_process/bounded_process.hpp"
#include "hamlib_daemons/messages.hpp"

namespace korvale::hamlib_daemons {
namespace {

// Applies to each run, so the list and the version together may take twice as long.
constexpr std::chrono::seconds kTimeLimit{15};
// 4 MiB, that is 4 * 1024 * 1024 bytes.
constexpr std::uint64_t kOutputLimit = 4'194'304;

// The lines are views into the input, which must outlive them. A final line feed adds no empty
// line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string_view> lines_of(std::string_view s) {
    std::vector<std::string_view> out;
    while (!s.empty()) {
        const auto lf = s.find('\n');
        std::string_view line = s.substr(0, lf);
        if (line.ends_with('\r')) line.remove_suffix(1);
        out.push_back(line);
        if (lf == std::string_view::npos) break;
        s.remove_prefix(lf + 1);
    }
    return out;
}

bool is_gap(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Columns are parted by a tab or at least two blanks, while a single blank belongs to the text:
// "12  Some Maker  Model A" gives "12", "Some Maker" and "Model A". Columns after the third are
// ignored.
std::optional<HamlibModel> parse_hamlib_model_line(std::string_view line) {
    std::vector<std::string> columns;
    std::string current;
    std::size_t i = 0;
    while (i < line.size() && is_gap(line[i])) ++i;  // the first run, whatever its weight
    while (i < line.size()) {
        if (!is_gap(line[i])) {
            current += line[i++];
            continue;
        }
        std::size_t j = i, weight = 0;
        while (j < line.size() && is_gap(line[j])) weight += line[j++] == '\t' ? 2 : 1;
        if (weight >= 2) {
            columns.emplace_back(text::trim_end(current));
            current.clear();
        } else {
            current.append(line.substr(i, j - i));
        }
        i = j;
    }
    // The last column has no gap behind it to close it.
    columns.emplace_back(text::trim_end(current));
    if (columns.size() < 3) return std::nullopt;
    const std::string_view id = columns[0];
    // Drops headings and other text rows, whose first column is not a number; one leading plus is
    // allowed.
    if (id.empty() ||
        !std::all_of(id.begin() + (id.front() == '+' ? 1 : 0), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Digits alone may still not fit: 4294967296 is one too many for 32 bits.
    const auto number = numbers::parse_unsigned<std::uint32_t>(id);
    if (!number) return std::nullopt;
    return HamlibModel{*number, columns[1], columns[2]};
}

std::vector<HamlibModel> parse_hamlib_model_list(std::string_view text_in) {
    std::vector<HamlibModel> rows;
    for (const auto line : lines_of(text_in))
        if (auto row = parse_hamlib_model_line(line)) rows.push_back(std::move(*row));
    struct Keyed {
        std::string maker, name;
        HamlibModel row;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    // Braced values are evaluated from left to right, so both keys are made before the row is
    // moved away.
    for (auto& r : rows) keyed.push_back({text::to_lower(r.maker), text::to_lower(r.name), std::move(r)});
    // Sorts by maker, name and number without regard to case; rows equal in all three keep the
    // order of the listing.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.maker != b.maker) return a.maker < b.maker;
        if (a.name != b.name) return a.name < b.name;
        return a.row.id < b.row.id;
    });
    std::vector<HamlibModel> out;
    out.reserve(keyed.size());
    for (auto& k : keyed) out.push_back(std::move(k.row));
    return out;
}

ModelList list_hamlib_models(const std::filesystem::path& program) {
    const std::string shown = program.string();
    bounded_process::BoundedOutput listed;
    try {
        listed = bounded_process::run_bounded_process({shown, {"--list"}, true}, kTimeLimit, kOutputLimit);
    } catch (const Error& e) {
        // Puts the program's path with the error, so the operator sees which file failed.
        throw Error(shown, e);
    }
    ModelList out;
    out.models = parse_hamlib_model_list(text::from_utf8_lossy(listed.stdout_bytes));
    if (out.models.empty()) throw Error(shown + tr(msg::kNoModels));
    try {
        const auto v = bounded_process::run_bounded_process({shown, {"--version"}, true}, kTimeLimit, kOutputLimit);
        const std::string decoded = text::from_utf8_lossy(v.stdout_bytes);
        const auto words = text::split_white_space(decoded);
        // Needs "Hamlib" as a word of its own; the word after it, if there is one, is taken
        // unchecked.
        const auto at = std::find(words.begin(), words.end(), std::string_view("Hamlib"));
        if (at != words.end()) {
            out.version = std::string(*at);
            if (at + 1 != words.end()) out.version += " " + std::string(*(at + 1));
        }
    } catch (const Error&) {
        // no version
    }
    return out;
}

}  // namespace korvale::hamlib_daemons
