#pragma once
// What a log filter means: the contact list, the map, the statistics,
// exports and selections by filter all narrow the log with it. The free
// text, state, id, day and locator criteria judge one contact on behalf of a
// view; the three facets (bands, modes, work profiles) are applied apart,
// so that the facet counts can be taken between the two steps.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"

namespace korvale::model {

// The extra fields that carry a contact's work profile.
inline constexpr std::string_view kActivityIdField = "APP_KORVALE_ACTIVITY_ID";
inline constexpr std::string_view kActivityNameField = "APP_KORVALE_ACTIVITY_NAME";

// Every empty text, empty list or false flag sets no condition; the
// conditions that are set must hold together.
struct LogFilter {
    std::string query;
    bool only_new = false;
    bool unconfirmed = false;
    bool confirmed = false;
    std::vector<std::string> bands;
    std::vector<std::string> modes;
    std::vector<std::string> activities;  // an empty entry: contacts without a work profile
    std::string grid;                     // locator prefix
    std::vector<Uuid> ids;
    std::string day;  // start_utc prefix, a UTC date
    bool operator==(const LogFilter&) const = default;
};

// Labels of the confirmations recorded outside a contact's own fields
// ("QRZ", "Plik"), by contact id; an id is a key only with a label.
using ConfirmationLabels = std::map<Uuid, std::vector<std::string>>;

// The work profile a contact was logged under: its activity field, or the
// empty text.
std::string_view activity_of(const Qso& qso) noexcept;

// Whether the facets of the lists admit the contact: its band, mode and work
// profile each equal one entry ignoring ASCII case; an empty list admits all.
bool facets_admit(std::span<const std::string> bands, std::span<const std::string> modes,
                  std::span<const std::string> activities, const Qso& qso) noexcept;

// What the free-text criterion searches in a contact, each text in full
// lower case on its own, joined by NUL bytes: a needle without one finds in
// it what it finds in the texts one by one. Worth keeping beside a contact
// that is searched again and again. Two parts: this station's own
// callsigns, which only a query "de CALL" searches, and the rest, which
// every other query searches; the text begins with the length of the first
// part (kOwnPartHead bytes, as the machine writes a 32-bit number).
std::string searched_text(const Qso& qso);

inline constexpr std::size_t kOwnPartHead = 4;

// The part of a searched_text that a query searches.
inline std::string_view searched_part(std::string_view kept, bool own_calls) noexcept {
    if (kept.size() < kOwnPartHead) return {};
    std::uint32_t own = 0;
    std::memcpy(&own, kept.data(), sizeof own);
    kept.remove_prefix(kOwnPartHead);
    if (own > kept.size()) return {};
    return own_calls ? kept.substr(0, own) : kept.substr(own);
}

// A filter prepared for matching many views: the query trimmed and
// lower-cased once, the ids sorted. The new-one ids are any set-like
// container of contact ids with contains() (a std::set, or the keys of an
// ordered map).
class LogFilterMatcher {
public:
    explicit LogFilterMatcher(const LogFilter& filter);

    const LogFilter& filter() const noexcept { return filter_; }

    // Every criterion except the facets, for this contact judged on behalf
    // of the view (the view gives the id). Without a contact the text,
    // unconfirmed, day and locator criteria fail. `searched`, when given, is
    // the contact's searched_text.
    template <class NewOnes>
    bool variant_matches(const QsoView& view, const Qso* qso, const NewOnes& new_one_ids,
                         const ConfirmationLabels& labels, const std::string* searched = nullptr) const {
        if (filter_.only_new && !new_one_ids.contains(view.id)) return false;
        return matches_except_new(view, qso, labels, searched);
    }

    // The whole filter on the view's current contact. A view in the trash or
    // in conflict is judged without a contact and without the facets.
    template <class NewOnes>
    bool contact_matches(const QsoView& view, const NewOnes& new_one_ids, const ConfirmationLabels& labels) const {
        const Qso* qso = current_qso(view);
        if (!variant_matches(view, qso, new_one_ids, labels)) return false;
        return qso == nullptr || facets_admit(*qso);
    }

    bool facets_admit(const Qso& qso) const noexcept {
        return model::facets_admit(filter_.bands, filter_.modes, filter_.activities, qso);
    }

    // The free-text criterion alone; `searched` as for variant_matches.
    bool text_matches(const Qso* qso, const std::string* searched = nullptr) const;

    // Whether the free-text criterion fails a contact whose searched_text
    // this is: a list can leave the contact out before reading its view.
    // False when no query is set, when the text holds it, or when the kept
    // text cannot tell (a query holding a NUL byte).
    bool text_rules_out(const std::string& searched) const noexcept {
        return kept_searchable_ && searched_part(searched, own_calls_).find(needle_) == std::string_view::npos;
    }

    // Whether a free-text criterion is set, and whether one search of a
    // contact's searched_text answers it.
    bool has_text() const noexcept { return !needle_.empty(); }
    bool text_kept_searchable() const noexcept { return kept_searchable_; }

private:
    bool matches_except_new(const QsoView& view, const Qso* qso, const ConfirmationLabels& labels,
                            const std::string* searched) const;

    LogFilter filter_;
    bool own_calls_ = false;  // "de CALL": this station's own callsigns, searched for CALL
    std::string needle_;      // trimmed, full Unicode lower case
    bool kept_searchable_;    // a query that one search of a searched_text answers
    std::vector<Uuid> ids_;   // sorted
};

template <class NewOnes>
bool variant_matches_filter(const LogFilter& filter, const QsoView& view, const Qso* qso, const NewOnes& new_one_ids,
                            const ConfirmationLabels& labels) {
    return LogFilterMatcher(filter).variant_matches(view, qso, new_one_ids, labels);
}

template <class NewOnes>
bool contact_matches_filter(const LogFilter& filter, const QsoView& view, const NewOnes& new_one_ids,
                            const ConfirmationLabels& labels) {
    return LogFilterMatcher(filter).contact_matches(view, new_one_ids, labels);
}

// Copies of the current contacts of the live views chosen by id, or, with
// no ids, by the filter; in view order. An export's choice.
template <class NewOnes>
std::vector<Qso> select_qsos(std::span<const SharedView> views, const UuidSet& ids, const LogFilter& filter,
                             const NewOnes& new_one_ids, const ConfirmationLabels& labels) {
    const LogFilterMatcher matcher(filter);
    std::vector<Qso> out;
    for (const SharedView& v : views) {
        const Qso* qso = current_qso(*v);
        if (!qso) continue;
        if (ids.empty() ? !matcher.contact_matches(*v, new_one_ids, labels) : !ids.contains(v->id)) continue;
        out.push_back(*qso);
    }
    return out;
}

// The rows page's facets: each view tested on its current contact, else on
// the contact given for its id (the trash page's remembered contents); a
// view with neither stays without a test. Keeps the shared handles in order.
std::vector<SharedView> filter_rows_views(std::span<const SharedView> views, std::span<const std::string> bands,
                                          std::span<const std::string> modes, std::span<const std::string> activities,
                                          const std::map<Uuid, Qso>& current_contacts);

}  // namespace korvale::model
