#pragma once
// What the rows page and the contact context read of every cached contact,
// one compact row per position: the facet texts as small codes, the flags
// the state filters test, and the first bytes of the texts the page sorts
// and matches prefixes of. A pass over the whole log then reads a few
// contiguous bytes per contact instead of chasing each contact's fields
// across the heap.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "contact_cache/contact_cache.hpp"

namespace korvale::contact_cache {

enum RowFlag : std::uint8_t {
    row_has_content = 1,   // a current contact (the view is live)
    row_deleted = 2,       // in the trash
    row_conflict = 4,      // in conflict
    row_qsl_received = 8,  // model::any_qsl_received of the contact
    row_labelled = 16,     // the record's confirmation labels name the view
    row_confirmed = 32,    // confirmed_through_any with those labels
};

// The first bytes of a text and its size (capped: a size past the bytes
// kept only says that the text goes on).
template <std::size_t N>
struct TextHead {
    std::array<char, N> bytes{};
    std::uint8_t size = 0;
    std::string_view kept() const noexcept { return {bytes.data(), std::min<std::size_t>(size, N)}; }
    bool whole() const noexcept { return size <= N; }
};

struct RowColumn {
    TextHead<24> start;  // start_utc
    TextHead<16> call;
    TextHead<8> grid;  // gridsquare
    Uuid id;           // the view's
    std::uint8_t flags = 0;
    // Bit 1 << channel for each channel the contact counts as confirmed
    // through (model::qsl_field_received with its labels).
    std::uint8_t channels = 0;
    // Codes in the columns' texts, 0 for a row without content. label 0:
    // the contact carries no work-profile name field.
    std::uint32_t band = 0, mode = 0, activity = 0, label = 0;
};

// Distinct texts by code, in the order first met; code 0 is the empty text.
class TextCodes {
public:
    TextCodes() : texts_{std::string()} { codes_.emplace(std::string(), 0); }
    std::uint32_t code(std::string_view text);
    const std::string& text(std::uint32_t code) const noexcept { return texts_[code]; }
    std::size_t size() const noexcept { return texts_.size(); }
    // The codes here of the texts of `from`, by their codes there; texts
    // not here yet are added, in from's order.
    std::vector<std::uint32_t> take(const TextCodes& from);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::string> texts_;
    std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> codes_;
};

// Contacts with content, and the confirmed ones among them, under one band
// and mode code.
struct SlotCount {
    std::uint32_t band = 0, mode = 0;
    std::uint64_t count = 0;
    std::uint64_t confirmed = 0;
};
using SlotCounts = std::vector<SlotCount>;  // the codes met, band by band

struct RowColumns {
    // The views the rows were read from: a later record's columns copy the
    // rows of the views it still shares.
    std::shared_ptr<const std::vector<SharedView>> contacts;
    std::vector<RowColumn> rows;
    TextCodes bands, modes, activities, labels;

    // Counts by entity, made when first asked for: the context asks for the
    // same country at every pause in typing, and the record does not change.
    struct EntityCounts {
        std::mutex mutex;
        std::unordered_map<std::uint32_t, std::shared_ptr<const SlotCounts>> by_entity;
    };
    std::shared_ptr<EntityCounts> entity_counts = std::make_shared<EntityCounts>();
};

// The slot counts of the rows at these positions (those of the entity, as
// positions_of_entity gives them), kept with the columns.
std::shared_ptr<const SlotCounts> entity_slot_counts(const RowColumns& columns, std::uint32_t entity,
                                                     const std::function<std::vector<std::size_t>()>& positions);

// The columns of the record, built now if need be (from those of the
// record it was refreshed from, where they are built); none for a record
// without a cell, or while they are being built for a reader that does not
// wait.
std::shared_ptr<const RowColumns> row_columns_of(const ContactCache& cache,
                                                 WhileBuilding meanwhile = WhileBuilding::wait);

}  // namespace korvale::contact_cache
