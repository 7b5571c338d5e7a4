#include "contact_cache/marks.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "base/text.hpp"
#include "contact_cache/row_columns.hpp"
#include "model/bands.hpp"
#include "model/contact_keys.hpp"
#include "model/view.hpp"
#include "store/parallel.hpp"

namespace korvale::contact_cache {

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

bool is_reference_program(std::string_view name) noexcept { return model::is_reference_program(name); }

bool same_reference_program(std::string_view a, std::string_view b) noexcept {
    return text::ascii_iequals(a, b) || (is_reference_program(a) && is_reference_program(b));
}

std::optional<std::string> dxcc_of_contact(const model::Qso& qso) { return model::qso_dxcc(qso); }

std::optional<std::string> cq_zone_of_contact(const model::Qso& qso) { return model::field_number_key(qso, "CQZ", 40); }

namespace {

// The square's four bytes, upper-cased, as grid_square_of_contact reads them.
std::optional<std::array<char, 4>> square_of(const model::Qso& qso) {
    const std::string_view grid = text::trim(qso.gridsquare);
    if (grid.size() < 4) return std::nullopt;
    if (grid.size() > 4 && (static_cast<unsigned char>(grid[4]) & 0xC0) == 0x80) return std::nullopt;
    std::array<char, 4> square{};
    text::copy_ascii_case(grid.substr(0, 4), text::AsciiCase::upper, square.data());
    return square;
}

// The two letters, upper-cased, as us_state_of_contact reads them for a
// contact of this entity.
std::optional<std::array<char, 2>> state_of(const model::Qso& qso, std::optional<unsigned> entity) {
    if (!entity || (*entity != 6 && *entity != 110 && *entity != 291)) return std::nullopt;
    const std::string* value = field_of(qso, "STATE");
    if (!value) return std::nullopt;
    const std::string_view state = text::trim(*value);
    if (state.size() != 2 || !is_ascii_letter(state[0]) || !is_ascii_letter(state[1])) return std::nullopt;
    std::array<char, 2> letters{};
    text::copy_ascii_case(state, text::AsciiCase::upper, letters.data());
    return letters;
}

}  // namespace

std::optional<std::string> grid_square_of_contact(const model::Qso& qso) {
    const auto square = square_of(qso);
    if (!square) return std::nullopt;
    return std::string(square->data(), square->size());
}

std::optional<std::string> us_state_of_contact(const model::Qso& qso) {
    const auto state = state_of(qso, model::field_number(qso, "DXCC", 999));
    if (!state) return std::nullopt;
    return std::string(state->data(), state->size());
}

namespace {

// Everything of one contact that the marks read, each key read once.
struct MarkInputs {
    std::vector<KeyPair> references;
    std::string band, mode;
    std::optional<std::string> dxcc, grid, zone, state;
    bool operator==(const MarkInputs&) const = default;
};

MarkInputs mark_inputs(const model::Qso& qso) {
    MarkInputs in{{},
                  model::band_key(qso.band),
                  text::ascii_upper(qso.mode),
                  dxcc_of_contact(qso),
                  grid_square_of_contact(qso),
                  cq_zone_of_contact(qso),
                  us_state_of_contact(qso)};
    for_remote_reference_keys(qso, [&](KeyPair key) { in.references.push_back(std::move(key)); });
    return in;
}

// Calls f(member, key) with each key of the contact and the member of
// WorkedSoFar that keeps it.
template <class F>
void for_each_key(const MarkInputs& in, F&& f) {
    for (const KeyPair& key : in.references) f(&WorkedSoFar::references, key);
    if (in.dxcc) {
        f(&WorkedSoFar::dxcc, *in.dxcc);
        f(&WorkedSoFar::dxcc_bands, KeyPair{*in.dxcc, in.band});
        f(&WorkedSoFar::dxcc_modes, KeyPair{*in.dxcc, in.mode});
    }
    if (in.grid) {
        f(&WorkedSoFar::grids, *in.grid);
        f(&WorkedSoFar::grid_bands, KeyPair{*in.grid, in.band});
    }
    if (in.zone) f(&WorkedSoFar::cq_zones, *in.zone);
    if (in.state) f(&WorkedSoFar::us_states, *in.state);
}

// Each key of the contact noted, with `holder` as its first holder where it
// has none; claim(held) decides about a key held already.
template <class Claim>
void note_inputs(WorkedSoFar& worked, const MarkInputs& in, Holder holder, Claim&& claim) {
    for_each_key(in, [&](auto member, const auto& key) {
        const auto [it, added] = (worked.*member).try_emplace(key, holder);
        if (!added) claim(it->second);
    });
}

void note_inputs(WorkedSoFar& worked, const MarkInputs& in, Holder holder) {
    note_inputs(worked, in, holder, [](Holder&) {});
}

// The marks of a contact; seen(map, key) tells whether the key was worked
// before it.
template <class Seen>
std::vector<std::string> marks_of(const WorkedSoFar& worked, const MarkInputs& in, Seen&& seen) {
    std::vector<std::string> marks;
    for (const KeyPair& key : in.references) {
        if (seen(worked.references, key)) continue;
        if (std::find(marks.begin(), marks.end(), key.first) == marks.end()) marks.push_back(key.first);
    }
    if (in.dxcc) {
        if (!seen(worked.dxcc, *in.dxcc)) {
            marks.emplace_back(kMarkDxcc);
        } else {
            if (!in.band.empty() && !seen(worked.dxcc_bands, KeyPair{*in.dxcc, in.band})) marks.emplace_back(kMarkBand);
            if (!in.mode.empty() && !seen(worked.dxcc_modes, KeyPair{*in.dxcc, in.mode})) marks.emplace_back(kMarkMode);
        }
    }
    if (in.grid) {
        if (!seen(worked.grids, *in.grid)) {
            marks.emplace_back(kMarkGrid);
        } else if (model::is_vhf_band(in.band) && !seen(worked.grid_bands, KeyPair{*in.grid, in.band})) {
            marks.emplace_back(kMarkGridBand);
        }
    }
    if (in.zone && !seen(worked.cq_zones, *in.zone)) marks.emplace_back(kMarkZone);
    if (in.state && !seen(worked.us_states, *in.state)) marks.emplace_back(kMarkState);
    return marks;
}

std::vector<std::string> marks_before(const WorkedSoFar& worked, const MarkInputs& in) {
    return marks_of(worked, in, [](const auto& map, const auto& key) { return map.contains(key); });
}

// The marks of the contact at `holder` once every contact is noted: a key
// was worked before it unless it holds the key itself.
std::vector<std::string> marks_as_holder(const WorkedSoFar& worked, const MarkInputs& in, Holder holder) {
    return marks_of(worked, in, [&](const auto& map, const auto& key) {
        const auto it = map.find(key);
        return it != map.end() && it->second != holder;
    });
}

// Whether the contact at `at` is still the first holder of every key it
// holds once its form `before` is taken out and `after` (none: no current
// contact) put in.
bool keeps_what_it_holds(const WorkedSoFar& worked, const model::Qso& before, const model::Qso* after, Holder at) {
    WorkedSoFar own;
    if (after != nullptr && after->start_utc <= before.start_utc) note_inputs(own, mark_inputs(*after), at);
    bool kept = true;
    for_each_key(mark_inputs(before), [&](auto member, const auto& key) {
        const auto it = (worked.*member).find(key);
        if (it != (worked.*member).end() && it->second == at && !(own.*member).contains(key)) kept = false;
    });
    return kept;
}

bool earlier(const model::Qso& a, const Uuid& a_id, const model::Qso& b, const Uuid& b_id) {
    if (const int c = a.start_utc.compare(b.start_utc); c != 0) return c < 0;
    return a_id < b_id;
}

}  // namespace

void note_worked(WorkedSoFar& worked, const model::Qso& qso) { note_inputs(worked, mark_inputs(qso), kNoHolder); }

std::vector<std::string> reference_band_marks(const WorkedSoFar& worked, const model::Qso& qso) {
    return marks_before(worked, mark_inputs(qso));
}

namespace {

// First holders by a numeric key, in one array probed in place: the pass
// over a whole log looks up several keys of every contact, and these find
// theirs without hashing or comparing texts, nor a node per key.
class HolderTable {
public:
    // Whether the key had no holder; `holder` holds it from now on then.
    bool add(std::uint64_t key, Holder holder) {
        if (2 * (count_ + 1) > slots_.size()) grow();
        for (std::size_t i = first_slot(key);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.holder == kNoHolder) {
                slot = {key, holder};
                ++count_;
                return true;
            }
            if (slot.key == key) return false;
        }
    }
    template <class F>
    void for_each(F&& f) const {
        for (const Slot& slot : slots_)
            if (slot.holder != kNoHolder) f(slot.key, slot.holder);
    }
    std::size_t size() const noexcept { return count_; }

private:
    struct Slot {
        std::uint64_t key = 0;
        Holder holder = kNoHolder;  // an empty slot: a whole build holds positions only
    };
    std::size_t first_slot(std::uint64_t key) const noexcept {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
    }
    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, 2 * slots_.size())));
        shift_ = 64 - std::countr_zero(slots_.size());
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.holder != kNoHolder) add(slot.key, slot.holder);
    }
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    int shift_ = 0;
};

// What the marks read of one contact, as numbers: the band, the mode and
// the remote references by their codes among the texts of the build (as
// mark_inputs cases them), the entity and zone by value, the square and
// the state by their bytes, big-endian, so that they order as their texts.
struct CodedKeys {
    const model::Qso* qso = nullptr;  // none: the view has no current contact
    model::StartKey start{};
    std::uint32_t band = 0, mode = 0;
    std::uint32_t square = 0;
    std::uint16_t entity = 0, state = 0;  // 0: none
    std::uint8_t zone = 0;                // 0: none
    bool has_square = false;
    std::vector<std::uint32_t> references;
};

struct KeyCodes {
    TextCodes bands, modes, references;
};

std::uint32_t big_endian(std::span<const char> bytes) noexcept {
    std::uint32_t out = 0;
    for (const char c : bytes) out = (out << 8) | static_cast<unsigned char>(c);
    return out;
}

std::string_view cased(std::string_view s, text::AsciiCase to, std::string& scratch) {
    scratch.resize(s.size());
    text::copy_ascii_case(s, to, scratch.data());
    return scratch;
}

// A remote reference's key as one text, the program's length first.
std::string_view reference_text(const model::Reference& r, std::string& scratch) {
    const auto size = static_cast<std::uint32_t>(r.program.size());
    scratch.resize(sizeof size + r.program.size() + r.code.size());
    std::memcpy(scratch.data(), &size, sizeof size);
    char* code = text::copy_ascii_case(r.program, text::AsciiCase::upper, scratch.data() + sizeof size);
    text::copy_ascii_case(r.code, text::AsciiCase::upper, code);
    return scratch;
}

KeyPair reference_key(std::string_view text) {
    std::uint32_t size = 0;
    std::memcpy(&size, text.data(), sizeof size);
    text.remove_prefix(sizeof size);
    return {std::string(text.substr(0, size)), std::string(text.substr(size))};
}

CodedKeys coded_keys(const model::Qso& qso, KeyCodes& codes, std::string& scratch) {
    CodedKeys keys;
    keys.qso = &qso;
    keys.start = model::start_sort_key(qso.start_utc);
    keys.band = codes.bands.code(model::band_key(qso.band, scratch));
    keys.mode = codes.modes.code(cased(qso.mode, text::AsciiCase::upper, scratch));
    const auto entity = model::field_number(qso, "DXCC", 999);
    if (entity) keys.entity = static_cast<std::uint16_t>(*entity);
    if (const auto zone = model::field_number(qso, "CQZ", 40)) keys.zone = static_cast<std::uint8_t>(*zone);
    if (const auto square = square_of(qso)) {
        keys.has_square = true;
        keys.square = big_endian(*square);
    }
    if (const auto state = state_of(qso, entity)) keys.state = static_cast<std::uint16_t>(big_endian(*state));
    for (const model::Reference& r : qso.references)
        if (r.side == model::Side::remote) keys.references.push_back(codes.references.code(reference_text(r, scratch)));
    return keys;
}

// The keys of every contact, coded on workers side by side (reading them is
// most of the build), each stretch in codes of its own, then in the
// build's.
std::vector<CodedKeys> coded_contacts(std::span<const SharedView> contacts, KeyCodes& codes) {
    std::vector<CodedKeys> keys(contacts.size());
    constexpr std::size_t kMinStretch = 4096;
    const store::Parallelism parallelism;
    const std::size_t count = std::max<std::size_t>(
        1, std::min<std::size_t>(contacts.size() / kMinStretch, std::size_t{4} * std::max(1U, parallelism.threads)));
    std::vector<KeyCodes> own(count);
    store::for_each_index(count,
                          [&](std::size_t k) {
                              std::string scratch;
                              for (std::size_t i = contacts.size() * k / count; i < contacts.size() * (k + 1) / count;
                                   ++i)
                                  if (const model::Qso* qso = model::current_qso(*contacts[i]))
                                      keys[i] = coded_keys(*qso, own[k], scratch);
                          },
                          {.threads = parallelism.threads, .min_items = 2, .min_chunk = 1});
    for (std::size_t k = 0; k < count; ++k) {
        const std::vector<std::uint32_t> bands = codes.bands.take(own[k].bands);
        const std::vector<std::uint32_t> modes = codes.modes.take(own[k].modes);
        const std::vector<std::uint32_t> references = codes.references.take(own[k].references);
        for (std::size_t i = contacts.size() * k / count; i < contacts.size() * (k + 1) / count; ++i) {
            CodedKeys& c = keys[i];
            c.band = bands[c.band];
            c.mode = modes[c.mode];
            for (std::uint32_t& r : c.references) r = references[r];
        }
    }
    return keys;
}

// Each code's rank among the texts, in their order.
std::vector<std::uint64_t> text_ranks(const TextCodes& codes) {
    std::vector<std::uint32_t> by_text(codes.size());
    for (std::uint32_t k = 0; k < by_text.size(); ++k) by_text[k] = k;
    std::sort(by_text.begin(), by_text.end(),
              [&](std::uint32_t a, std::uint32_t b) { return codes.text(a) < codes.text(b); });
    std::vector<std::uint64_t> ranks(codes.size());
    for (std::uint32_t r = 0; r < by_text.size(); ++r) ranks[by_text[r]] = r;
    return ranks;
}

// The same for the numbers up to `high`, as their decimal texts order.
std::vector<std::uint64_t> number_ranks(unsigned high) {
    TextCodes codes;
    for (unsigned n = 1; n <= high; ++n) codes.code(std::to_string(n));  // code n: the text of n
    return text_ranks(codes);
}

std::string text_of_bytes(std::uint64_t bytes, std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[size - 1 - i] = static_cast<char>((bytes >> (8 * i)) & 0xFF);
    return out;
}

// The table's keys as an ordered map: `rank` orders the numeric keys as
// their texts, `key_of` writes them.
template <class Key, class Rank, class KeyOf>
std::map<Key, Holder> ordered(const HolderTable& table, Rank&& rank, KeyOf&& key_of) {
    struct Entry {
        std::uint64_t rank, key;
        Holder holder;
    };
    std::vector<Entry> entries;
    entries.reserve(table.size());
    table.for_each([&](std::uint64_t key, Holder holder) { entries.push_back({rank(key), key, holder}); });
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
    std::map<Key, Holder> out;
    for (const Entry& e : entries) out.emplace_hint(out.end(), key_of(e.key), e.holder);
    return out;
}

std::uint64_t pair_key(std::uint64_t first, std::uint32_t second) noexcept { return first << 32 | second; }

// The members of WorkedSoFar while a whole log is taken in, by the coded
// keys.
struct CodedWorked {
    HolderTable references, dxcc, dxcc_bands, dxcc_modes, grids, grid_bands, cq_zones, us_states;
};

WorkedSoFar ordered(const CodedWorked& worked, const KeyCodes& codes) {
    const std::vector<std::uint64_t> bands = text_ranks(codes.bands), modes = text_ranks(codes.modes),
                                     references = text_ranks(codes.references), entities = number_ranks(999),
                                     zones = number_ranks(40);
    const auto same = [](std::uint64_t key) { return key; };
    const auto number = [](std::uint64_t key) { return std::to_string(key); };
    const auto low = [](std::uint64_t key) { return static_cast<std::uint32_t>(key); };
    WorkedSoFar out;
    out.references = ordered<KeyPair>(
        worked.references, [&](std::uint64_t r) { return references[r]; },
        [&](std::uint64_t r) { return reference_key(codes.references.text(static_cast<std::uint32_t>(r))); });
    out.dxcc = ordered<std::string>(
        worked.dxcc, [&](std::uint64_t e) { return entities[e]; }, number);
    out.dxcc_bands = ordered<KeyPair>(
        worked.dxcc_bands, [&](std::uint64_t k) { return pair_key(entities[k >> 32], bands[low(k)]); },
        [&](std::uint64_t k) {
            return KeyPair{number(k >> 32), codes.bands.text(low(k))};
        });
    out.dxcc_modes = ordered<KeyPair>(
        worked.dxcc_modes, [&](std::uint64_t k) { return pair_key(entities[k >> 32], modes[low(k)]); },
        [&](std::uint64_t k) {
            return KeyPair{number(k >> 32), codes.modes.text(low(k))};
        });
    out.grids = ordered<std::string>(worked.grids, same, [](std::uint64_t g) { return text_of_bytes(g, 4); });
    out.grid_bands = ordered<KeyPair>(
        worked.grid_bands, [&](std::uint64_t k) { return pair_key(k >> 32, bands[low(k)]); },
        [&](std::uint64_t k) {
            return KeyPair{text_of_bytes(k >> 32, 4), codes.bands.text(low(k))};
        });
    out.cq_zones = ordered<std::string>(
        worked.cq_zones, [&](std::uint64_t z) { return zones[z]; }, number);
    out.us_states = ordered<std::string>(worked.us_states, same, [](std::uint64_t s) { return text_of_bytes(s, 2); });
    return out;
}

// The marks of the contact, its keys noted with `holder` as their first
// holder where they have none: a key the noting adds is one not worked
// before. Kept to the rules of marks_before (BandMarkTable checks every
// contact against them).
std::vector<std::string> noted_marks(CodedWorked& worked, const CodedKeys& in, Holder holder, const KeyCodes& codes,
                                     const std::vector<bool>& vhf) {
    std::vector<std::string> marks;
    for (const std::uint32_t r : in.references) {
        if (!worked.references.add(r, holder)) continue;
        std::string program = reference_key(codes.references.text(r)).first;
        if (std::find(marks.begin(), marks.end(), program) == marks.end()) marks.push_back(std::move(program));
    }
    if (in.entity != 0) {
        const bool entity = worked.dxcc.add(in.entity, holder);
        const bool band = worked.dxcc_bands.add(pair_key(in.entity, in.band), holder);
        const bool mode = worked.dxcc_modes.add(pair_key(in.entity, in.mode), holder);
        if (entity) {
            marks.emplace_back(kMarkDxcc);
        } else {
            if (in.band != 0 && band) marks.emplace_back(kMarkBand);  // code 0: the empty text
            if (in.mode != 0 && mode) marks.emplace_back(kMarkMode);
        }
    }
    if (in.has_square) {
        const bool grid = worked.grids.add(in.square, holder);
        const bool grid_band = worked.grid_bands.add(pair_key(in.square, in.band), holder);
        if (grid) {
            marks.emplace_back(kMarkGrid);
        } else if (vhf[in.band] && grid_band) {
            marks.emplace_back(kMarkGridBand);
        }
    }
    if (in.zone != 0 && worked.cq_zones.add(in.zone, holder)) marks.emplace_back(kMarkZone);
    if (in.state != 0 && worked.us_states.add(in.state, holder)) marks.emplace_back(kMarkState);
    return marks;
}

}  // namespace

MarkIndex band_mark_table(std::span<const SharedView> contacts) {
    KeyCodes codes;
    const std::vector<CodedKeys> keys = coded_contacts(contacts, codes);
    // In time order by the start's first bytes, kept beside the position so
    // that the sort does not reach into the contacts but for ties.
    struct Timed {
        model::StartKey start;
        Holder at;
    };
    std::vector<Timed> timed;
    timed.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i].qso != nullptr) timed.push_back({keys[i].start, static_cast<Holder>(i)});
    std::sort(timed.begin(), timed.end(), [&](const Timed& a, const Timed& b) {
        if (a.start != b.start) return a.start < b.start;
        const model::Qso& qa = *keys[a.at].qso;
        const model::Qso& qb = *keys[b.at].qso;
        if (earlier(qa, contacts[a.at]->id, qb, contacts[b.at]->id)) return true;
        if (earlier(qb, contacts[b.at]->id, qa, contacts[a.at]->id)) return false;
        return a.at < b.at;
    });
    std::vector<bool> vhf(codes.bands.size());
    for (std::uint32_t b = 0; b < vhf.size(); ++b) vhf[b] = model::is_vhf_band(codes.bands.text(b));
    CodedWorked worked;
    std::vector<std::pair<Uuid, std::vector<std::string>>> earned;
    for (const Timed& t : timed) {
        auto marks = noted_marks(worked, keys[t.at], t.at, codes, vhf);
        if (!marks.empty()) earned.emplace_back(contacts[t.at]->id, std::move(marks));
    }
    MarkIndex index;
    index.worked = ordered(worked, codes);
    // In id order; of one id listed twice, the later in time order stands.
    std::stable_sort(earned.begin(), earned.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, marks] : earned) {
        if (!index.marks.empty() && std::prev(index.marks.end())->first == id)
            std::prev(index.marks.end())->second = std::move(marks);
        else
            index.marks.emplace_hint(index.marks.end(), id, std::move(marks));
    }
    return index;
}

std::shared_ptr<const MarkIndex> extended_mark_index(const std::shared_ptr<const MarkIndex>& base,
                                                     std::span<const SharedView> contacts,
                                                     std::span<const MarkChange> changes) {
    std::vector<const MarkChange*> touching;
    for (const MarkChange& c : changes)
        if (!c.before || !same_mark_inputs(*c.before, *contacts[c.position])) touching.push_back(&c);
    if (touching.empty()) return base;

    auto index = std::make_shared<MarkIndex>(*base);
    for (const MarkChange* c : touching) {
        const model::Qso* before = c->before ? model::current_qso(*c->before) : nullptr;
        if (before == nullptr) continue;
        const model::Qso* after = model::current_qso(*contacts[c->position]);
        if (!keeps_what_it_holds(index->worked, *before, after, static_cast<Holder>(c->position))) return nullptr;
        index->marks.erase(c->before->id);
    }
    std::set<Holder> again;  // contacts whose marks may differ now
    for (const MarkChange* c : touching) {
        const model::Qso* qso = model::current_qso(*contacts[c->position]);
        if (qso == nullptr) continue;
        const Holder at = static_cast<Holder>(c->position);
        const Uuid& id = contacts[at]->id;
        note_inputs(index->worked, mark_inputs(*qso), at, [&](Holder& held) {
            if (held == at) return;
            const model::Qso* holder = model::current_qso(*contacts[held]);
            if (holder != nullptr && !earlier(*qso, id, *holder, contacts[held]->id)) return;
            again.insert(held);
            held = at;
        });
        again.insert(at);
    }
    for (const Holder at : again) {
        const model::Qso* qso = model::current_qso(*contacts[at]);
        if (qso == nullptr) continue;
        auto marks = marks_as_holder(index->worked, mark_inputs(*qso), at);
        if (marks.empty()) {
            index->marks.erase(contacts[at]->id);
        } else {
            index->marks.insert_or_assign(contacts[at]->id, std::move(marks));
        }
    }
    return index;
}

bool same_mark_inputs(const model::QsoView& before, const model::QsoView& after) {
    const model::Qso* a = model::current_qso(before);
    const model::Qso* b = model::current_qso(after);
    if (a == nullptr || b == nullptr) return a == b;
    return a->start_utc == b->start_utc && mark_inputs(*a) == mark_inputs(*b);
}

std::shared_ptr<const MarkIndex> mark_index_of(const ContactCache& cache) {
    const auto build = [&](const MarkIndexCell::Start& start) -> std::shared_ptr<const MarkIndex> {
        if (start.base)
            if (auto extended = extended_mark_index(start.base, *cache.contacts, start.changes)) return extended;
        return std::make_shared<const MarkIndex>(band_mark_table(*cache.contacts));
    };
    return cache.marks ? cache.marks->get(build) : build({});
}

}  // namespace korvale::contact_cache
