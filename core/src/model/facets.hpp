#pragma once
// The counts beside the contact list's and the map's three multiple-choice
// filters: each facet is counted under the other two facets' choices but not
// under its own, so each entry tells what one more click would give.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "model/log_filter.hpp"
#include "model/view.hpp"

namespace korvale::model {

struct FilterFacet {
    std::string name;  // band (lower case), mode (upper case) or work profile id
    std::uint64_t count = 0;
    std::optional<std::string> label;  // work profiles only: the display name
    bool operator==(const FilterFacet&) const = default;
};

constexpr auto json_record(json::type_t<FilterFacet>) {
    return json::record<FilterFacet>("FilterFacet",  //
                                     json::field("name", &FilterFacet::name), json::field("count", &FilterFacet::count),
                                     json::optional("label", &FilterFacet::label).omit_if_none());
}

struct FilterFacets {
    std::vector<FilterFacet> bands;
    std::vector<FilterFacet> modes;
    std::vector<FilterFacet> activities;
    bool operator==(const FilterFacets&) const = default;
};

// A work profile of the logbook as the facets name it.
struct WorkProfileName {
    Uuid id;
    std::string name;
};

// The work profile a contact was logged under (activity_of) and the name
// field it carries with it, if any.
std::pair<std::string_view, const std::string*> activity_and_name(const Qso& qso);

// Counts by text, for the few distinct texts a facet meets again and again:
// open addressing over a table of a power of two, never more than half full.
// The texts outlive the tally.
class TextTally {
public:
    TextTally() : slots_(16) {}
    void add(std::string_view key, std::uint64_t count = 1);
    template <class F>
    void for_each(F&& f) const {
        for (const Slot& s : slots_)
            if (s.count != 0) f(s.key, s.count);
    }

private:
    struct Slot {
        std::string_view key;
        std::uint64_t count = 0;  // 0: a free slot
    };
    Slot& slot(std::string_view key) noexcept;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// One pass over the views that passed the filter's other criteria. A view
// without a current contact is counted with its remembered content when the
// map is given and holds it, and is skipped otherwise. The views and the map
// outlive the counter: it counts the texts where the contacts hold them and
// folds them into names once, at the end.
class FacetCounter {
public:
    FacetCounter(const LogFilter& filter, const std::map<Uuid, Qso>* remembered);
    void add(const QsoView& view);
    // A contact judged already to be counted (a view's own or remembered);
    // whether the filter's facets admit it, which the count has found out.
    bool add(const Qso& qso);
    // Counts the caller took as add() takes them: `count` more contacts
    // under the facet's text; `label`, when given, the work-profile name
    // read last with the activity. The texts outlive the counter.
    void add_band(std::string_view band, std::uint64_t count) { bands_.add(band, count); }
    void add_mode(std::string_view mode, std::uint64_t count) { modes_.add(mode, count); }
    void add_activity(std::string_view activity, std::uint64_t count, const std::string* label);
    // The three lists; every work profile of the logbook is listed, with
    // count 0 when no contact carries it, under its current name.
    FilterFacets finish(std::span<const WorkProfileName> profiles) &&;

private:
    const LogFilter& filter_;
    const std::map<Uuid, Qso>* remembered_;
    TextTally bands_, modes_, activities_;
    std::unordered_map<std::string_view, std::string_view> labels_;  // the last one read wins
    // The label slot of the activity read last: runs of contacts share one.
    std::string_view last_activity_;
    std::string_view* last_label_ = nullptr;
};

template <class Views>
FilterFacets count_filter_facets(const Views& views, const LogFilter& filter, std::span<const WorkProfileName> profiles,
                                 const std::map<Uuid, Qso>* remembered = nullptr) {
    FacetCounter counter(filter, remembered);
    for (const auto& v : views) counter.add(view_of(v));
    return std::move(counter).finish(profiles);
}

}  // namespace korvale::model
