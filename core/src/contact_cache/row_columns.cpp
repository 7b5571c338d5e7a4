#include "contact_cache/row_columns.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>

#include "base/error.hpp"
#include "model/callsign.hpp"
#include "model/facets.hpp"
#include "model/map_stations.hpp"
#include "store/parallel.hpp"

namespace korvale::contact_cache {

namespace {

template <std::size_t N>
TextHead<N> head_of(std::string_view text) noexcept {
    TextHead<N> head;
    std::memcpy(head.bytes.data(), text.data(), std::min(text.size(), N));
    head.size = static_cast<std::uint8_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::uint8_t>::max()));
    return head;
}

constexpr std::uint8_t channel_bit(model::Channel c) noexcept {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(c));
}

// `columns` holds the codes the row's texts are given.
template <class Codes>
RowColumn row_of(const model::QsoView& view, const model::ConfirmationLabels& labels, Codes& columns) {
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
    for (const model::Channel c : model::kAllChannels)
        if (model::qsl_field_received(c, *qso, own)) row.channels |= channel_bit(c);
    // Read off the channels rather than from the fields again: a QSL
    // received is one of the first three, and confirmed_through_any is any.
    constexpr std::uint8_t kQslChannels =
        channel_bit(model::Channel::card) | channel_bit(model::Channel::lotw) | channel_bit(model::Channel::eqsl);
    if (row.channels & kQslChannels) row.flags |= row_qsl_received;
    if (row.channels != 0) row.flags |= row_confirmed;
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

std::vector<std::uint32_t> TextCodes::take(const TextCodes& from) {
    std::vector<std::uint32_t> codes(from.size());
    for (std::uint32_t k = 0; k < codes.size(); ++k) codes[k] = code(from.text(k));
    return codes;
}

std::uint32_t TextCodes::code(std::string_view text) {
    if (const auto it = codes_.find(text); it != codes_.end()) return it->second;
    if (texts_.size() >= std::numeric_limits<std::uint32_t>::max() - 1)
        throw Error("too many distinct texts in a column");
    const auto code = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
    codes_.emplace(std::string(text), code);
    return code;
}

namespace {

// Rows made on one worker, their texts coded apart from the other
// stretches' from the same start: taken in stretch order, the codes then
// come in the order first met, as one pass over all rows gives them.
struct Stretch {
    std::size_t begin = 0, end = 0;
    TextCodes bands, modes, activities, labels;
};

}  // namespace

std::shared_ptr<const RowColumns> row_columns_of(const ContactCache& cache, WhileBuilding meanwhile) {
    if (!cache.columns || !cache.contacts) return nullptr;
    const auto build = [&](const std::shared_ptr<const RowColumns>& start) {
        auto columns = std::make_shared<RowColumns>();
        if (start) {
            columns->bands = start->bands;
            columns->modes = start->modes;
            columns->activities = start->activities;
            columns->labels = start->labels;
        }
        const std::vector<SharedView>& contacts = *cache.contacts;
        const model::ConfirmationLabels& labels = confirmation_labels(cache);
        const auto shared = [&](std::size_t i) {
            // A view still shared with the start's record is the same
            // contact under the same labels: a changed label comes with its
            // view read afresh.
            return start && i < start->contacts->size() && (*start->contacts)[i] == contacts[i];
        };
        std::size_t fresh = 0;
        for (std::size_t i = 0; i < contacts.size(); ++i) fresh += !shared(i);
        // Many rows are made side by side: the first requests on a freshly
        // read log wait for them, and a row reads its contact from all over
        // the heap. A few, as after an edit, in place.
        constexpr std::size_t kMinStretch = 4096;
        const store::Parallelism parallelism;
        const std::size_t count =
            std::min<std::size_t>(fresh / kMinStretch, std::size_t{4} * std::max(1U, parallelism.threads));
        if (count < 2) {
            columns->rows.reserve(contacts.size());
            for (std::size_t i = 0; i < contacts.size(); ++i)
                columns->rows.push_back(shared(i) ? start->rows[i] : row_of(*contacts[i], labels, *columns));
            columns->contacts = cache.contacts;
            return std::shared_ptr<const RowColumns>(std::move(columns));
        }
        std::vector<Stretch> stretches(count);
        for (std::size_t k = 0; k < count; ++k) {
            stretches[k].begin = contacts.size() * k / count;
            stretches[k].end = contacts.size() * (k + 1) / count;
        }
        columns->rows.resize(contacts.size());
        const auto on_stretches = [&](auto&& job) {
            store::for_each_index(count, [&](std::size_t k) { job(stretches[k]); },
                                  {.threads = parallelism.threads, .min_items = 2, .min_chunk = 1});
        };
        on_stretches([&](Stretch& stretch) {
            stretch.bands = columns->bands;
            stretch.modes = columns->modes;
            stretch.activities = columns->activities;
            stretch.labels = columns->labels;
            for (std::size_t i = stretch.begin; i < stretch.end; ++i)
                columns->rows[i] = shared(i) ? start->rows[i] : row_of(*contacts[i], labels, stretch);
        });
        // The record's codes, stretch by stretch in order (those of the
        // start keep theirs), then given to the rows on the workers.
        std::vector<std::array<std::vector<std::uint32_t>, 4>> codes(count);
        for (std::size_t k = 0; k < count; ++k)
            codes[k] = {columns->bands.take(stretches[k].bands), columns->modes.take(stretches[k].modes),
                        columns->activities.take(stretches[k].activities), columns->labels.take(stretches[k].labels)};
        on_stretches([&](Stretch& stretch) {
            const auto& [bands, modes, activities, names] =
                codes[static_cast<std::size_t>(&stretch - stretches.data())];
            for (std::size_t i = stretch.begin; i < stretch.end; ++i) {
                RowColumn& row = columns->rows[i];
                row.band = bands[row.band];
                row.mode = modes[row.mode];
                row.activity = activities[row.activity];
                if (row.label != 0) row.label = names[row.label - 1] + 1;
            }
        });
        columns->contacts = cache.contacts;
        return std::shared_ptr<const RowColumns>(std::move(columns));
    };
    if (meanwhile == WhileBuilding::read_without) return cache.columns->get_unless_claimed(build);
    return cache.columns->get(build);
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
