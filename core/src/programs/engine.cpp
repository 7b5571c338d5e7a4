#include "programs/engine.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <exception>
#include <iterator>
#include <ranges>
#include <thread>
#include <unordered_map>
#include <utility>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "base/time.hpp"
#include "model/bands.hpp"
#include "model/contact_keys.hpp"
#include "model/view_json.hpp"
#include "programs/prepared.hpp"
#include "rules/checks.hpp"
#include "rules/rule_pack_json.hpp"

namespace korvale::programs {

namespace {

using rules::Field;

bool holds(const std::vector<Field>& list, Field f) { return std::find(list.begin(), list.end(), f) != list.end(); }

std::string_view no_key_reason(const RulePack& pack) {
    const auto& by = pack.scoring->unique_by;
    if (holds(by, Field::dxcc)) return reasons::no_dxcc;
    if (holds(by, Field::field)) return reasons::no_field;
    if (holds(by, Field::wpx_prefix)) return reasons::no_wpx;
    return reasons::no_reference;
}

bool dxcc_listed(const RulePack& pack, const model::Qso& qso) {
    const auto entity = model::qso_dxcc(qso);
    if (!entity) return false;
    unsigned number = 0;
    std::from_chars(entity->data(), entity->data() + entity->size(), number);
    return std::find(pack.filter.dxcc.begin(), pack.filter.dxcc.end(), number) != pack.filter.dxcc.end();
}

// The window part of the filter: the time window, then the bands and modes.
// A time that does not read is an error.
struct Window {
    std::optional<UtcTime> start, end;
    std::optional<std::string> error;  // of the filter's own times
    std::vector<std::string> bands;    // the filter's band keys

    explicit Window(const rules::Filter& filter) {
        for (const std::string& band : filter.bands) bands.push_back(model::band_key(band));
        const auto read = [&](const std::optional<std::string>& text, std::optional<UtcTime>& out) {
            if (!text || error) return;
            const auto t = parse_rfc3339(*text);
            if (!t)
                error = t.error();
            else
                out = t->utc;
        };
        read(filter.start_utc, start);
        read(filter.end_utc, end);
    }

    // Asked of every contact in every run; compares in place, allocating
    // nothing.
    bool band_listed(std::string_view band) const { return model::lists_band(bands, band); }

    // The reason, none, or the error text through `error_out`.
    std::optional<std::string_view> reason(const RulePack& pack, const model::Qso& qso,
                                           std::optional<std::string>& error_out) const {
        const auto t = parse_rfc3339(qso.start_utc);
        if (!t) {
            error_out = t.error();
            return std::nullopt;
        }
        return reason_at(pack, qso, t->utc, error_out);
    }

    // The same for a contact whose start time is read already.
    std::optional<std::string_view> reason_at(const RulePack& pack, const model::Qso& qso, UtcTime t,
                                              std::optional<std::string>& error_out) const {
        if (error) {
            error_out = error;
            return std::nullopt;
        }
        if ((start && t < *start) || (end && t >= *end)) return reasons::outside_window;
        const auto& f = pack.filter;
        if (!bands.empty() && !band_listed(qso.band)) return reasons::outside_window;
        if (!f.modes.empty() && std::find(f.modes.begin(), f.modes.end(), qso.mode) == f.modes.end())
            return reasons::outside_window;
        return std::nullopt;
    }
};

void check_scoring(const RulePack& pack) {
    if (!pack.scoring) throw Error("this pack has no scoring rules");
    if (!pack.requirements) throw Error("this pack has no scoring requirements");
}

// Numbers texts and keys as they are first met. Asked once or more per
// contact for a few thousand texts at most: open addressing over the
// numbers, each slot keeping its text's hash, so that a lookup mostly reads
// one slot and compares one text.
class Numbering {
public:
    std::uint32_t of(std::string_view text) {
        if (4 * (texts_.size() + 1) > 3 * slots_.size()) grow();
        const std::size_t hash = hash_of(text);
        for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.number == kEmpty) {
                slot = {hash, size()};
                texts_.emplace_back(text);
                return slot.number;
            }
            if (slot.hash == hash && texts_[slot.number] == text) return slot.number;
        }
    }
    std::uint32_t size() const { return static_cast<std::uint32_t>(texts_.size()); }

    // The texts by number.
    std::vector<std::string> texts() && { return std::move(texts_); }

    // Appends one part of a key, led by its length, so no two keys meet.
    static void append_part(std::string& out, std::string_view part) {
        const auto n = static_cast<std::uint32_t>(part.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out += part;
    }

private:
    static constexpr std::uint32_t kEmpty = static_cast<std::uint32_t>(-1);
    // The texts are a few bytes long: taken eight at a time and mixed
    // down to the low bits, which pick the slot.
    static std::size_t hash_of(std::string_view text) {
        constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
        std::uint64_t h = text.size();
        std::size_t i = 0;
        for (; i + 8 <= text.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            h = (h ^ word) * kMix;
            h ^= h >> 29;
        }
        std::uint64_t rest = 0;
        for (; i < text.size(); ++i) rest = (rest << 8) | static_cast<unsigned char>(text[i]);
        h = (h ^ rest) * kMix;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
    struct Slot {
        std::size_t hash = 0;
        std::uint32_t number = kEmpty;
    };
    void grow() {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, 2 * slots_.size())));
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.number == kEmpty) continue;
            std::size_t i = slot.hash & mask_;
            while (slots_[i].number != kEmpty) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::string> texts_;
};

// Views in id order are in no order in memory, so a walk over them would
// mostly wait on them: the views some places ahead of i are asked for in
// steps, each step reading only what an earlier one fetched.
void fetch_ahead(std::span<const model::QsoView* const> sorted, std::size_t i) {
    constexpr std::size_t kView = 16, kVariant = 8, kFields = 4;
    if (i + kView < sorted.size()) {
        // A view may straddle two lines.
        __builtin_prefetch(sorted[i + kView]);
        __builtin_prefetch(reinterpret_cast<const char*>(sorted[i + kView]) + sizeof(model::QsoView) - 1);
    }
    if (i + kVariant < sorted.size() && !sorted[i + kVariant]->variants.empty()) {
        const char* p = reinterpret_cast<const char*>(sorted[i + kVariant]->variants.data());
        for (std::size_t at = 0; at < sizeof(model::Variant); at += 64) __builtin_prefetch(p + at);
    }
    if (i + kFields < sorted.size())
        if (const model::Qso* q = model::current_qso(*sorted[i + kFields])) {
            // The fields whole, and the start time, too long to be held
            // inside its string.
            const char* f = reinterpret_cast<const char*>(q->fields.empty() ? nullptr : &*q->fields.begin());
            for (std::size_t at = 0; f && at < q->fields.size() * sizeof(*q->fields.begin()); at += 64)
                __builtin_prefetch(f + at);
            __builtin_prefetch(q->start_utc.data());
        }
}

// The canonical array of the views through SHA-256, visit(i) called just
// before view i is written.
template <class Visit>
std::string visited_views_digest(std::span<const model::QsoView* const> sorted, Visit&& visit) {
    return json::canonical_array_digest(std::views::iota(std::size_t{0}, sorted.size()),
                                        [&](std::size_t i) -> const model::QsoView& {
                                            fetch_ahead(sorted, i);
                                            visit(i);
                                            return *sorted[i];
                                        });
}

// Below this many views the digest is written where the contacts are
// prepared; above, on a thread of its own beside them.
constexpr std::size_t kDigestBeside = 4096;

}  // namespace

std::optional<std::string_view> rule_filter_reason(const RulePack& pack, const model::Qso& qso, bool confirmed) {
    if (pack.filter.confirmed_only && !confirmed) return reasons::unconfirmed;
    if (!pack.filter.dxcc.empty() && !dxcc_listed(pack, qso)) return reasons::outside_dxcc;
    std::optional<std::string> error;
    const auto reason = Window(pack.filter).reason(pack, qso, error);
    if (error) throw Error(*error);
    return reason;
}

std::string_view engine_identifier(const RulePack& pack) {
    const auto* scoring = pack.scoring ? &*pack.scoring : nullptr;
    const auto unique_has = [&](Field f) { return scoring && holds(scoring->unique_by, f); };
    const auto multiplier_is = [&](Field f) { return scoring && scoring->multiplier == f; };
    const bool logging = pack.logging && (!pack.logging->sent.empty() || pack.logging->received.has_value());
    if (pack.field || logging || !pack.filter.dxcc.empty() || !pack.filter.credit.empty() || unique_has(Field::field) ||
        unique_has(Field::wpx_prefix) || multiplier_is(Field::field) || multiplier_is(Field::wpx_prefix) ||
        (pack.requirements && !pack.requirements->activation_unique_by.empty()))
        return "darered-evaluator/3";
    if (pack.filter.confirmed_only || unique_has(Field::dxcc) || multiplier_is(Field::dxcc))
        return "darered-evaluator/2";
    return "darered-evaluator/1";
}

namespace detail {

std::vector<const model::QsoView*> sorted_views(std::span<const model::QsoView> views) {
    std::vector<const model::QsoView*> at(views.size());
    for (std::size_t i = 0; i < views.size(); ++i) at[i] = &views[i];
    return sorted_views(std::span<const model::QsoView* const>(at));
}

std::vector<const model::QsoView*> sorted_views(std::span<const model::QsoView* const> views) {
    // Ids compare as their bytes: as their two words.
    struct Keyed {
        std::uint64_t high, low;
        std::uint32_t at;
    };
    // Views of one id keep their order in the span.
    const auto before = [](const Keyed& a, const Keyed& b) {
        if (a.high != b.high) return a.high < b.high;
        return a.low != b.low ? a.low < b.low : a.at < b.at;
    };
    const std::size_t n = views.size();
    std::vector<Keyed> keyed(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [high, low] = views[i]->id.words();
        keyed[i] = {high, low, static_cast<std::uint32_t>(i)};
    }
    std::vector<const model::QsoView*> out;
    out.reserve(n);
    if (n < 1024) {
        std::sort(keyed.begin(), keyed.end(), before);
        for (const Keyed& k : keyed) out.push_back(views[k.at]);
        return out;
    }
    // Random ids spread evenly over their leading bits: the views go to
    // about one bucket each by those, and each bucket is sorted alone.
    const int bits = std::min(16, static_cast<int>(std::bit_width(n)));
    const auto bucket = [&](const Keyed& k) { return static_cast<std::size_t>(k.high >> (64 - bits)); };
    std::vector<std::uint32_t> ends(std::size_t{1} << bits, 0);
    for (const Keyed& k : keyed) ++ends[bucket(k)];
    std::uint32_t at = 0;
    for (std::uint32_t& e : ends) at = e += at;
    std::vector<Keyed> placed(n);
    for (std::size_t i = n; i-- > 0;) placed[--ends[bucket(keyed[i])]] = keyed[i];
    // ends now holds each bucket's start.
    for (std::size_t b = 0; b < ends.size(); ++b) {
        const std::size_t from = ends[b], to = b + 1 < ends.size() ? ends[b + 1] : n;
        if (to - from > 1) std::sort(placed.begin() + from, placed.begin() + to, before);
    }
    for (const Keyed& k : placed) out.push_back(views[k.at]);
    return out;
}

PreparedList prepare_contacts(const RulePack& pack, std::span<const model::QsoView* const> sorted,
                              const PrepareExtras& extras) {
    check_scoring(pack);
    PreparedList list;
    list.contacts.resize(sorted.size());
    list.no_key = no_key_reason(pack);
    const Window window(pack.filter);
    // Each required call once, with every position it takes in the list.
    std::unordered_map<std::string_view, std::uint32_t> required;
    const auto& calls = pack.requirements->required_calls;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto [it, added] =
            required.try_emplace(calls[i], static_cast<std::uint32_t>(list.required_positions.size() + 1));
        if (added) list.required_positions.emplace_back();
        list.required_positions[it->second - 1].push_back(static_cast<std::uint32_t>(i));
    }
    const auto& unique_by = pack.scoring->unique_by;
    const auto multiplier = pack.scoring->multiplier;
    const std::optional<Field> entity = extras.entity;
    const bool entity_leads = entity && !unique_by.empty() && *entity == unique_by.front();
    const ConfirmationSources* sources = pack.filter.confirmed_only ? extras.sources : nullptr;
    // The contacts come in ascending id as the sources do, so one walk
    // finds the sources of each; a contact out of that order looks again.
    ConfirmationSources::const_iterator source;
    if (sources) source = sources->begin();
    std::optional<Uuid> asked;
    const auto labels_of = [&](const Uuid& id) -> const std::vector<std::string>* {
        if (asked && id < *asked) source = sources->lower_bound(id);
        asked = id;
        while (source != sources->end() && source->first < id) ++source;
        return source != sources->end() && source->first == id ? &source->second : nullptr;
    };
    Numbering keys, multipliers, entities, bands;
    std::vector<std::vector<std::string>> dims;
    std::vector<std::string> values;
    std::vector<const std::string*> parts;
    std::string joined, band_scratch;
    auto& numbers = list.numbers;
    const auto number = [&](Numbering& numbering, const std::string& text) { numbers.push_back(numbering.of(text)); };
    const auto error = [&](PreparedContact& c, Standing standing, Error e) {
        c.standing = standing;
        c.error = static_cast<std::uint32_t>(list.errors.size());
        list.errors.push_back(std::move(e));
    };
    const auto prepare = [&](std::size_t i) {
        PreparedContact& c = list.contacts[i];
        c.view = sorted[i];
        c.id = c.view->id;
        c.conflict = c.view->conflict;
        if (c.conflict) return;
        c.qso = model::current_qso(*c.view);
        if (!c.qso) return;
        if (extras.bands) c.band = bands.of(model::band_key(c.qso->band, band_scratch));
        auto valid = model::validate_qso_start(*c.qso);
        if (!valid) return error(c, Standing::invalid, std::move(valid.error()));
        if (sources) {
            const Confirmations found = contact_confirmations(pack, *c.qso, labels_of(c.id));
            c.credited = found.credited;
            c.confirmed = found.any;
        }
        if (!pack.filter.dxcc.empty() && !dxcc_listed(pack, *c.qso)) {
            c.standing = Standing::outside_dxcc;
            return;
        }
        std::optional<std::string> time_error;
        const auto reason = window.reason_at(pack, *c.qso, *valid, time_error);
        if (time_error) return error(c, Standing::bad_time, Error(std::move(*time_error)));
        if (reason) {
            c.standing = Standing::outside_window;
            return;
        }
        const auto at = [&] { return static_cast<std::uint32_t>(numbers.size()); };
        c.keys.at = at();
        if (unique_by.empty()) {
            joined.clear();
            Numbering::append_part(joined, c.id.to_string());
            number(keys, joined);
        } else if (unique_by_values(pack, *c.qso, dims)) {
            for_each_key_product(dims, parts, [&](std::span<const std::string* const> key) {
                joined.clear();
                for (const std::string* part : key) Numbering::append_part(joined, *part);
                number(keys, joined);
            });
        }
        c.keys.size = at() - c.keys.at;
        if (c.keys.size == 0) {
            c.standing = Standing::no_key;
            return;
        }
        c.multipliers.at = at();
        if (multiplier) {
            qso_rule_inputs_into(pack, *multiplier, *c.qso, values);
            for (const std::string& value : values) number(multipliers, value);
        }
        c.multipliers.size = at() - c.multipliers.at;
        c.entities.at = at();
        if (entity_leads)
            for (const std::string& value : dims.front()) number(entities, value);
        else if (entity) {
            qso_rule_inputs_into(pack, *entity, *c.qso, values);
            for (const std::string& value : values) number(entities, value);
        }
        c.entities.size = at() - c.entities.at;
        if (const auto r = required.find(c.qso->call); r != required.end()) c.required = r->second;
    };
    if (extras.input_digest && (sorted.size() < kDigestBeside || usable_cores() < 2)) {
        // Each view is prepared just before it is written to the digest, so
        // that its contact is read from memory once for both.
        *extras.input_digest = visited_views_digest(sorted, prepare);
    } else {
        // Writing the digest is a third of the walk, and needs nothing of
        // the preparation: on another core, the two take the longer's time.
        std::string digest;
        std::exception_ptr failure;
        std::jthread beside;
        if (extras.input_digest)
            beside = std::jthread([&] {
                set_current_thread_name("korvale-digest");
                try {
                    digest = visited_views_digest(sorted, [](std::size_t) {});
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            fetch_ahead(sorted, i);
            prepare(i);
        }
        if (beside.joinable()) beside.join();
        if (failure) std::rethrow_exception(failure);
        if (extras.input_digest) *extras.input_digest = std::move(digest);
    }
    list.key_count = keys.size();
    list.multiplier_count = multipliers.size();
    list.entity_values = std::move(entities).texts();
    list.band_names = std::move(bands).texts();
    return list;
}

void finish_evaluation(const RulePack& pack, Evaluation& e, std::uint64_t units, std::uint64_t multiplier,
                       const std::vector<bool>& calls_worked) {
    e.trust = std::string(kTrust);
    e.units = units;
    e.multiplier = multiplier;
    std::uint64_t score = 0;
    if (__builtin_mul_overflow(units, static_cast<std::uint64_t>(pack.scoring->points), &score) ||
        __builtin_mul_overflow(score, multiplier, &score))
        throw Error("score overflow");
    e.score = score;
    const std::uint64_t minimum = pack.requirements->minimum_score;
    e.missing_score = score < minimum ? minimum - score : 0;
    const auto& calls = pack.requirements->required_calls;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (!calls_worked[i]) e.missing_calls.push_back(calls[i]);
    e.achieved = e.complete && e.missing_score == 0 && e.missing_calls.empty();
}

}  // namespace detail

std::string detail::views_digest(std::span<const model::QsoView* const> sorted) {
    return visited_views_digest(sorted, [](std::size_t) {});
}

std::string qso_views_digest(std::span<const model::QsoView> views) {
    return detail::views_digest(detail::sorted_views(views));
}

Evaluation evaluate_program_contacts(const RulePack& pack, std::span<const model::QsoView> views,
                                     const ConfirmedPredicate& confirmed) {
    rules::validate_rule_pack(pack);
    check_scoring(pack);
    const auto sorted = detail::sorted_views(views);
    const std::string pack_digest = rules::json_value_digest(pack);
    std::string input_digest;
    detail::PrepareExtras extras;
    extras.input_digest = &input_digest;
    const detail::PreparedList list = detail::prepare_contacts(pack, sorted, extras);
    std::vector<std::uint32_t> all(list.contacts.size());
    for (std::uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    std::vector<std::uint8_t> counted;
    Evaluation e = detail::run_prepared(
        pack, list, all, {.confirmed_only = pack.filter.confirmed_only, .lists = true},
        [&](std::uint32_t i) { return confirmed(*list.contacts[i].view, *list.contacts[i].qso); }, counted);
    e.pack_digest = pack_digest;
    e.input_digest = input_digest;
    e.engine = std::string(engine_identifier(pack));
    return e;
}

}  // namespace korvale::programs
