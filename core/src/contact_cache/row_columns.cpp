#include "contact_cache/row_columns.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "base/error.hpp"
#include "model/callsign.hpp"
#include "model/facets.hpp"
#include "model/map_stations.hpp"

namespace korvale::contact_cache {

namespace {

template <std::size_t N>
TextHead<N> head_of(std::string_view text) noexcept {
    TextHead<N> head;
    std::memcpy(head.bytes.data(), text.data(), std::min(text.size(), N));
    head.size = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::uint8_t>::max()));
    return head;
}

RowColumn row_of(const model::QsoView& view, const model::ConfirmationLabels& labels, RowColumns& columns) {
    RowColumn row;
    row.id = view.id;
    if (view.deleted) row.flags |= row_deleted;
    if (view.conflict) row.flags |= row_conflict;
    const auto labelled = labels.find(view.id);
    if (labelled != labels.end()) row.flags |= row_labelled;
    const model::Qso* qso = model::current_qso(view);
    if (qso == nullptr) return row;
    row.flags |= row_has_content;
    const std::span<const std::string> own =
        labelled == labels.end() ? std::span<const std::string>{} : std::span<const std::string>(labelled->second);
    if (model::any_qsl_received(*qso)) row.flags |= row_qsl_received;
    for (const model::Channel c : model::kAllChannels)
        if (model::qsl_field_received(c, *qso, own))
            row.channels |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(c));
    if (confirmed_through_any(*qso, own)) row.flags |= row_confirmed;
    row.start = head_of<24>(qso->start_utc);
    row.call = head_of<16>(qso->call);
    row.grid = head_of<8>(qso->gridsquare);
    row.band = columns.bands.code(qso->band);
    row.mode = columns.modes.code(qso->mode);
    const auto [activity, name] = model::activity_and_name(*qso);
    row.activity = columns.activities.code(activity);
    // Code 0 is kept for "no name field", so a name's code is one past its text's.
    if (name != nullptr) row.label = columns.labels.code(*name) + 1;
    return row;
}

}  // namespace

std::uint32_t TextCodes::code(std::string_view text) {
    if (const auto it = codes_.find(text); it != codes_.end()) return it->second;
    if (texts_.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
        throw Error("too many distinct texts in a column");
    const auto code = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
    codes_.emplace(std::string(text), code);
    return code;
}

std::shared_ptr<const RowColumns> row_columns_of(const ContactCache& cache) {
    if (!cache.columns || !cache.contacts) return nullptr;
    return cache.columns->get([&](const std::shared_ptr<const RowColumns>& start) {
        auto columns = std::make_shared<RowColumns>();
        if (start) {
            columns->bands = start->bands;
            columns->modes = start->modes;
            columns->activities = start->activities;
            columns->labels = start->labels;
        }
        const std::vector<SharedView>& contacts = *cache.contacts;
        const model::ConfirmationLabels& labels = confirmation_labels(cache);
        columns->rows.reserve(contacts.size());
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            // A view still shared with the start's record is the same
            // contact under the same labels: a changed label comes with its
            // view read afresh.
            if (start && i < start->contacts->size() && (*start->contacts)[i] == contacts[i])
                columns->rows.push_back(start->rows[i]);
            else
                columns->rows.push_back(row_of(*contacts[i], labels, *columns));
        }
        columns->contacts = cache.contacts;
        return std::shared_ptr<const RowColumns>(std::move(columns));
    });
}

std::shared_ptr<const SlotCounts> entity_slot_counts(const RowColumns& columns, std::uint32_t entity,
                                                     const std::function<std::vector<std::size_t>()>& positions) {
    RowColumns::EntityCounts& kept = *columns.entity_counts;
    {
        std::lock_guard lock(kept.mutex);
        if (const auto it = kept.by_entity.find(entity); it != kept.by_entity.end()) return it->second;
    }
    const std::size_t modes = columns.modes.size();
    std::vector<SlotCount> all(columns.bands.size() * modes);
    for (const std::size_t at : positions()) {
        const RowColumn& row = columns.rows[at];
        if (!(row.flags & row_has_content)) continue;
        SlotCount& slot = all[row.band * modes + row.mode];
        ++slot.count;
        if (row.flags & row_confirmed) ++slot.confirmed;
    }
    // Kept for every country asked for: only the slots met.
    auto counted = std::make_shared<SlotCounts>();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].count > 0)
            counted->push_back({static_cast<std::uint32_t>(i / modes), static_cast<std::uint32_t>(i % modes),
                                all[i].count, all[i].confirmed});
    std::lock_guard lock(kept.mutex);
    return kept.by_entity.try_emplace(entity, std::move(counted)).first->second;
}

}  // namespace korvale::contact_cache
