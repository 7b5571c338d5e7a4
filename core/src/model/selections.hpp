#pragma once
// Selections over the projected views and a few small list filters. Each
// keeps the order of its input; results point into the caller's data, which
// must stay alive and unchanged while they are used.
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/time.hpp"
#include "model/channel.hpp"
#include "model/view.hpp"

namespace korvale::model {

struct IdQso {
    const Uuid* id;
    const Qso* qso;
};

std::vector<IdQso> current_qsos_with_ids(std::span<const QsoView> views);
std::vector<IdQso> current_qsos_with_ids(std::span<const SharedView> views);

// Whole copies of the current views whose contact's band is exactly `band`.
std::vector<QsoView> clone_views_on_band(std::span<const QsoView> views, std::string_view band);

// Current contacts whose start_utc begins with the prefix.
std::vector<const Qso*> qsos_started_with(std::span<const SharedView> views, std::string_view prefix);

// Live views the predicate admits; it gets the current contact, or null when
// the first variant carries none.
using ViewPredicate = std::function<bool(const QsoView&, const Qso*)>;
std::vector<const QsoView*> filter_views_with(std::span<const SharedView> views, const ViewPredicate& keep);

// (date of start_utc, position in the list) for contacts that start with a
// valid %Y-%m-%d date.
std::vector<std::pair<Date, std::size_t>> qso_start_dates(std::span<const Qso* const> contacts);

// The given channels, in order, through which the contact counts as confirmed.
std::vector<Channel> confirmed_channels(const Qso& qso, std::span<const std::string> sources,
                                        std::span<const Channel> channels);

std::vector<std::pair<std::string, const Qso*>> qsos_by_contest_id(std::span<const Qso> contacts);

// Bands on which SSB defaults to the lower sideband, in table order.
std::vector<std::string_view> lsb_band_names();

// Rows not revoked and not of this device. Rows need `device.id` and
// `revoked`.
template <class Row>
std::vector<const Row*> unrevoked_other_devices(std::span<const Row> rows, const std::optional<Uuid>& own) {
    std::vector<const Row*> out;
    for (const Row& row : rows) {
        if (row.revoked) continue;
        if (own && row.device.id == *own) continue;
        out.push_back(&row);
    }
    return out;
}

using TextPair = std::pair<std::string, std::string>;
std::vector<const TextPair*> pairs_with_second_text(std::span<const TextPair> pairs, std::string_view key);

// The first record of a preset map's remaining entries whose latest version
// is not a deletion; the entries before it are passed over. Records need a
// `deleted` flag.
template <class It>
auto skip_deleted_presets(It& it, It end) -> const typename std::iterator_traits<It>::value_type::second_type* {
    for (; it != end; ++it)
        if (!it->second.deleted) return &(it++)->second;
    return nullptr;
}

// The first preset with this id, in list order. Records need an `id`.
template <class Preset>
const Preset* find_preset_by_id(std::span<const Preset> presets, const Uuid& id) {
    for (const Preset& p : presets)
        if (p.id == id) return &p;
    return nullptr;
}

// The head of each variant, in variant order.
std::vector<std::string> heads_of(const QsoView& view);

struct PurgeTarget {
    std::string id;  // as the request gave it
    std::vector<std::string> heads;
    bool operator==(const PurgeTarget&) const = default;
};

// The contacts to erase with the heads they are seen with. load(id) gives
// the stored view of one contact or throws; the first failure ends the walk
// before any later id is loaded.
template <class Load>
std::vector<PurgeTarget> collect_purge_targets(std::span<const std::string> ids, Load&& load) {
    std::vector<PurgeTarget> out;
    out.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto loaded = load(id);
        out.push_back({id, heads_of(view_of(loaded))});
    }
    return out;
}

// Trimmed (Unicode white space) slices of the texts that are not blank.
std::vector<std::string_view> nonempty_trimmed_texts(std::span<const std::string> texts);

}  // namespace korvale::model
