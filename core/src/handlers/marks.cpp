#include "handlers/marks.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "base/text.hpp"
#include "model/bands.hpp"
#include "model/contact_keys.hpp"
#include "model/view.hpp"

namespace korvale::handlers {

namespace {

const std::string* field_of(const model::Qso& qso, const char* name) {
    const auto it = qso.fields.find(name);
    return it == qso.fields.end() ? nullptr : &it->second;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

template <class F>
void for_remote_reference_keys(const model::Qso& qso, F&& f) {
    for (const model::Reference& r : qso.references)
        if (r.side == model::Side::remote) f(KeyPair{text::ascii_upper(r.program), text::ascii_upper(r.code)});
}

}  // namespace

bool is_reference_program(std::string_view name) noexcept {
    if (text::ascii_iequals(name, "WWFF")) return true;
    if (name.size() < 3 || name.size() > 6) return false;
    const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
        return is_ascii_letter(c) || (c >= '0' && c <= '9');
    });
    return plain && text::ascii_iequals(name.substr(name.size() - 2), "FF");
}

bool same_reference_program(std::string_view a, std::string_view b) noexcept {
    return text::ascii_iequals(a, b) || (is_reference_program(a) && is_reference_program(b));
}

std::optional<std::string> dxcc_of_contact(const model::Qso& qso) {
    return model::qso_dxcc(qso);
}

std::optional<std::string> cq_zone_of_contact(const model::Qso& qso) {
    return model::field_number_key(qso, "CQZ", 40);
}

std::optional<std::string> grid_square_of_contact(const model::Qso& qso) {
    const std::string grid = text::ascii_upper(text::trim(qso.gridsquare));
    if (grid.size() < 4) return std::nullopt;
    if (grid.size() > 4 && (static_cast<unsigned char>(grid[4]) & 0xC0) == 0x80) return std::nullopt;
    return grid.substr(0, 4);
}

std::optional<std::string> us_state_of_contact(const model::Qso& qso) {
    const auto entity = dxcc_of_contact(qso);
    if (!entity || (*entity != "6" && *entity != "110" && *entity != "291")) return std::nullopt;
    const std::string* value = field_of(qso, "STATE");
    if (!value) return std::nullopt;
    std::string state = text::ascii_upper(text::trim(*value));
    if (state.size() != 2 || !is_ascii_letter(state[0]) || !is_ascii_letter(state[1])) return std::nullopt;
    return state;
}

void note_worked(WorkedSoFar& worked, const model::Qso& qso) {
    for_remote_reference_keys(qso, [&](KeyPair key) { worked.references.insert(std::move(key)); });
    const std::string band = text::ascii_lower(qso.band);
    if (auto entity = dxcc_of_contact(qso)) {
        worked.dxcc_bands.emplace(*entity, band);
        worked.dxcc_modes.emplace(*entity, text::ascii_upper(qso.mode));
        worked.dxcc.insert(std::move(*entity));
    }
    if (auto grid = grid_square_of_contact(qso)) {
        worked.grid_bands.emplace(*grid, band);
        worked.grids.insert(std::move(*grid));
    }
    if (auto zone = cq_zone_of_contact(qso)) worked.cq_zones.insert(std::move(*zone));
    if (auto state = us_state_of_contact(qso)) worked.us_states.insert(std::move(*state));
}

std::vector<std::string> reference_band_marks(const WorkedSoFar& worked, const model::Qso& qso) {
    std::vector<std::string> marks;
    for_remote_reference_keys(qso, [&](KeyPair key) {
        if (worked.references.contains(key)) return;
        if (std::find(marks.begin(), marks.end(), key.first) == marks.end()) marks.push_back(std::move(key.first));
    });
    const std::string band = text::ascii_lower(qso.band);
    if (const auto entity = dxcc_of_contact(qso)) {
        if (!worked.dxcc.contains(*entity)) {
            marks.emplace_back(kMarkDxcc);
        } else {
            const std::string mode = text::ascii_upper(qso.mode);
            if (!band.empty() && !worked.dxcc_bands.contains({*entity, band})) marks.emplace_back(kMarkBand);
            if (!mode.empty() && !worked.dxcc_modes.contains({*entity, mode})) marks.emplace_back(kMarkMode);
        }
    }
    if (const auto grid = grid_square_of_contact(qso)) {
        if (!worked.grids.contains(*grid)) {
            marks.emplace_back(kMarkGrid);
        } else if (model::is_vhf_band(band) && !worked.grid_bands.contains({*grid, band})) {
            marks.emplace_back(kMarkGridBand);
        }
    }
    if (const auto zone = cq_zone_of_contact(qso); zone && !worked.cq_zones.contains(*zone))
        marks.emplace_back(kMarkZone);
    if (const auto state = us_state_of_contact(qso); state && !worked.us_states.contains(*state))
        marks.emplace_back(kMarkState);
    return marks;
}

MarkIndex band_mark_table(std::span<const SharedView> contacts) {
    std::vector<std::pair<const Uuid*, const model::Qso*>> current;
    current.reserve(contacts.size());
    for (const SharedView& view : contacts)
        if (const model::Qso* qso = model::current_qso(*view)) current.emplace_back(&view->id, qso);
    std::sort(current.begin(), current.end(), [](const auto& a, const auto& b) {
        if (a.second->start_utc != b.second->start_utc) return a.second->start_utc < b.second->start_utc;
        return *a.first < *b.first;
    });
    MarkIndex index;
    for (const auto& [id, qso] : current) {
        auto marks = reference_band_marks(index.worked, *qso);
        if (!marks.empty()) index.marks.insert_or_assign(*id, std::move(marks));
        note_worked(index.worked, *qso);
    }
    return index;
}

std::shared_ptr<const MarkIndex> mark_index_of(const ContactCache& cache) {
    // One slot for the whole process: the record asked about last. Readers
    // of the same record wait for the first builder instead of building again.
    static std::mutex mutex;
    static std::weak_ptr<const std::vector<SharedView>> built_from;
    static std::shared_ptr<const MarkIndex> built;
    std::lock_guard lock(mutex);
    if (built && built_from.lock() == cache.contacts) return built;
    auto index = std::make_shared<const MarkIndex>(band_mark_table(*cache.contacts));
    built_from = cache.contacts;
    built = index;
    return index;
}

}  // namespace korvale::handlers
