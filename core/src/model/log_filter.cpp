#include "model/log_filter.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"

namespace korvale::model {
namespace {

bool one_equals(std::span<const std::string> entries, std::string_view value) noexcept {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const std::string& e) { return text::ascii_iequals(e, value); });
}

bool is_ascii(std::string_view s) noexcept {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lower_ascii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the needle (already in full lower case) occurs in the lower-cased
// haystack. The full lower case of ASCII text is its ASCII lower case, so
// ASCII text is searched in place; other text is mapped first.
bool contains_lowered(std::string_view haystack, std::string_view needle) {
    if (!is_ascii(haystack)) return text::to_lower(haystack).find(needle) != std::string::npos;
    if (needle.size() > haystack.size()) return false;
    const std::size_t last = haystack.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        std::size_t j = 0;
        while (j < needle.size() && lower_ascii(haystack[i + j]) == needle[j]) ++j;
        if (j == needle.size()) return true;
    }
    return false;
}

// The locator begins with the prefix (ASCII case ignored) and the prefix
// ends on a character boundary of the locator.
bool grid_begins_with(std::string_view grid, std::string_view prefix) noexcept {
    if (grid.size() < prefix.size()) return false;
    if (grid.size() > prefix.size() && (static_cast<unsigned char>(grid[prefix.size()]) & 0xC0) == 0x80) return false;
    return text::ascii_iequals(grid.substr(0, prefix.size()), prefix);
}

// The extra field that names the log's owner, a callsign of this station
// as much as the station callsign and the operator are.
constexpr std::string_view kOwnerField = "OWNER_CALLSIGN";

// The free text looks at the other station and the contact. This station's
// own callsigns are on every contact it logged, so "SP5" typed by SP5ME
// would find the whole log: they are searched only when asked for (own_hit).
template <class F>
bool any_searched(const Qso& q, F&& hit) {
    for (const std::string* s : {&q.call, &q.comment, &q.band, &q.mode, &q.gridsquare, &q.start_utc})
        if (hit(std::string_view(*s))) return true;
    for (const auto& [name, value] : q.fields)
        if (name != kOwnerField && hit(std::string_view(value))) return true;
    std::string written;
    for (const Reference& r : q.references) {
        written.assign(r.program).append(1, ':').append(r.code);
        if (hit(std::string_view(written))) return true;
    }
    return false;
}

template <class F>
bool own_hit(const Qso& q, F&& hit) {
    if (hit(std::string_view(q.station_callsign)) || hit(std::string_view(q.operator_))) return true;
    const auto owner = q.fields.find(std::string(kOwnerField));
    return owner != q.fields.end() && hit(std::string_view(owner->second));
}

// "de SP5ME", as a station gives its own call on the air: a search of this
// station's own callsigns for what follows "de".
bool asks_own_calls(std::string_view lowered) noexcept {
    return lowered.size() > 3 && lowered.starts_with("de") && (lowered[2] == ' ' || lowered[2] == '\t');
}

std::string needle_of(const std::string& query, bool& own) {
    std::string needle = text::to_lower(text::trim(query));
    own = asks_own_calls(needle);
    if (own) needle = std::string(text::trim(std::string_view(needle).substr(3)));
    return needle;
}

}  // namespace

std::string_view activity_of(const Qso& qso) noexcept {
    static const std::string key(kActivityIdField);
    const auto it = qso.fields.find(key);
    return it == qso.fields.end() ? std::string_view{} : std::string_view(it->second);
}

bool facets_admit(std::span<const std::string> bands, std::span<const std::string> modes,
                  std::span<const std::string> activities, const Qso& qso) noexcept {
    if (!bands.empty() && !lists_band(bands, qso.band)) return false;
    if (!modes.empty() && !one_equals(modes, qso.mode)) return false;
    if (!activities.empty() && !one_equals(activities, activity_of(qso))) return false;
    return true;
}

LogFilterMatcher::LogFilterMatcher(const LogFilter& filter)
    : filter_(filter),
      needle_(needle_of(filter.query, own_calls_)),
      kept_searchable_(!needle_.empty() && needle_.find('\0') == std::string::npos),
      ids_(filter.ids) {
    std::sort(ids_.begin(), ids_.end());
}

std::string searched_text(const Qso& qso) {
    // Its room made once: lower-cased ASCII keeps its length, so for most
    // contacts this is the size, and the text is kept as it is made.
    std::size_t part = 0, room = kOwnPartHead;
    const auto count = [&](std::string_view s) {
        if (part > 0) ++part;
        part += s.size();
        return false;
    };
    own_hit(qso, count);
    room += std::exchange(part, 0);
    any_searched(qso, count);
    room += part;
    std::string out;
    out.reserve(room);
    out.assign(kOwnPartHead, '\0');
    std::size_t start = out.size();
    const auto append = [&](std::string_view s) {
        if (out.size() > start) out.push_back('\0');
        if (is_ascii(s)) {
            const std::size_t at = out.size();
            out.resize(at + s.size());
            std::transform(s.begin(), s.end(), out.begin() + static_cast<std::ptrdiff_t>(at), lower_ascii);
        } else {
            out += text::to_lower(s);
        }
        return false;
    };
    own_hit(qso, append);
    const auto own = static_cast<std::uint32_t>(out.size() - kOwnPartHead);
    std::memcpy(out.data(), &own, sizeof own);
    start = out.size();
    any_searched(qso, append);
    return out;
}

bool LogFilterMatcher::text_matches(const Qso* qso, const std::string* searched) const {
    if (needle_.empty()) return true;
    if (qso == nullptr) return false;
    if (searched != nullptr && kept_searchable_) return !text_rules_out(*searched);
    const auto hit = [&](std::string_view s) { return contains_lowered(s, needle_); };
    return own_calls_ ? own_hit(*qso, hit) : any_searched(*qso, hit);
}

bool LogFilterMatcher::matches_except_new(const QsoView& view, const Qso* qso, const ConfirmationLabels& labels,
                                          const std::string* searched) const {
    if (!text_matches(qso, searched)) return false;
    if (filter_.unconfirmed || filter_.confirmed) {
        const bool labelled = labels.contains(view.id);
        const bool own = qso != nullptr && any_qsl_received(*qso);
        if (filter_.unconfirmed && (labelled || qso == nullptr || own)) return false;
        if (filter_.confirmed && !labelled && !own) return false;
    }
    if (!ids_.empty() && !std::binary_search(ids_.begin(), ids_.end(), view.id)) return false;
    if (!filter_.day.empty() && (qso == nullptr || !qso->start_utc.starts_with(filter_.day))) return false;
    if (!filter_.grid.empty() && (qso == nullptr || !grid_begins_with(qso->gridsquare, filter_.grid))) return false;
    return true;
}

std::vector<SharedView> filter_rows_views(std::span<const SharedView> views, std::span<const std::string> bands,
                                          std::span<const std::string> modes, std::span<const std::string> activities,
                                          const std::map<Uuid, Qso>& current_contacts) {
    std::vector<SharedView> out;
    for (const SharedView& v : views) {
        const Qso* qso = current_qso(*v);
        if (qso == nullptr) {
            const auto it = current_contacts.find(v->id);
            if (it != current_contacts.end()) qso = &it->second;
        }
        if (qso == nullptr || facets_admit(bands, modes, activities, *qso)) out.push_back(v);
    }
    return out;
}

}  // namespace korvale::model
