#include "export/prepare.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "adif/writer.hpp"
#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/inline_vector.hpp"
#include "base/memory.hpp"
#include "base/threads.hpp"
#include "base/uuid_words.hpp"
#include "export/messages.hpp"
#include "export/package_files.hpp"
#include "export/recipes.hpp"
#include "json/canonical_writer.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"
#include "model/map_stations.hpp"
#include "model/qso_json.hpp"
#include "rules/checks.hpp"
#include "rules/rule_pack_yaml.hpp"
#include "store/parallel.hpp"

namespace korvale::exports {
namespace {

constexpr std::size_t kMaxStationCallsign = 32;
constexpr std::size_t kMaxActivityIds = 128;
constexpr std::size_t kMaxActivityId = 64;
constexpr std::size_t kMaxQsoIds = 10000;
constexpr std::size_t kMaxFiles = 256;
constexpr std::string_view kActivityField = "APP_KORVALE_ACTIVITY_ID";
constexpr std::string_view kInternalPrefix = "APP_KORVALE_";

UtcTime parse_time(std::string_view text) {
    auto parsed = parse_rfc3339(text);
    if (!parsed) throw Error(parsed.error());
    return parsed->utc;
}

bool contains(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool groups_by(const model::ExportRule& rule, model::GroupBy g) {
    return std::find(rule.group_by.begin(), rule.group_by.end(), g) != rule.group_by.end();
}

const std::string* activity_field(const model::Qso& qso) {
    const auto it = qso.fields.find(std::string(kActivityField));
    return it == qso.fields.end() ? nullptr : &it->second;
}

// The selection's own limits, then its filter under the checks a rule
// pack's filter passes, so that both speak with the same messages.
void check_selection(const model::ExportSelection& selection) {
    if (selection.station_callsign.size() > kMaxStationCallsign || selection.activity_ids.size() > kMaxActivityIds ||
        std::any_of(selection.activity_ids.begin(), selection.activity_ids.end(),
                    [](const std::string& a) { return a.size() > kMaxActivityId; }))
        throw Error(tr(messages::invalid_scope));
    if (selection.qso_ids) {
        const std::set<Uuid> unique(selection.qso_ids->begin(), selection.qso_ids->end());
        if (selection.qso_ids->size() > kMaxQsoIds || unique.size() != selection.qso_ids->size())
            throw Error(tr(messages::invalid_qso_selection));
    }
    rules::RulePack scope;
    scope.format = "darered/2";
    scope.id = "scope";
    scope.name = "scope";
    scope.version = 1;
    scope.role = rules::Role::participant;
    scope.filter = selection.filter;
    scope.exports.push_back({"adif", "ADIF", model::OutputFormat::adif, {model::GroupBy::station_call}, {}});
    rules::validate_rule_pack(scope);
}

// Whether the exported form of the contact differs from it: internal
// metadata to drop, or, for a copy by reference code, other local
// references of the program.
bool needs_copy(const model::Qso& qso, const std::optional<std::string>& program,
                const std::optional<std::string>& code) {
    for (const auto& [name, value] : qso.fields)
        if (name.starts_with(kInternalPrefix)) return true;
    return code && std::any_of(qso.references.begin(), qso.references.end(), [&](const model::Reference& r) {
               return r.side == model::Side::local && r.program == *program && r.code != *code;
           });
}

// The exported copy: no internal metadata, and for a copy by reference code
// only that code among the program's local references.
model::Qso exported_copy(const model::Qso& qso, const std::optional<std::string>& program,
                         const std::optional<std::string>& code) {
    model::Qso copy = qso;
    model::ExtraFields kept;
    for (const auto& [name, value] : copy.fields)
        if (!name.starts_with(kInternalPrefix)) kept.insert_or_assign(name, value);
    copy.fields = std::move(kept);
    if (code) {
        std::erase_if(copy.references, [&](const model::Reference& r) {
            return r.side == model::Side::local && r.program == *program && r.code != *code;
        });
    }
    return copy;
}

// One exported form of a contact (the contact itself when nothing is to be
// left out of it, else its copy), as its group and its ADIF record.
struct Expansion {
    std::string key;  // packed, see packed_group_key
    std::size_t key_hash = 0;
    std::size_t size = 0;   // of the exported form's compact JSON
    std::string_view adif;  // held by the preparation's records
};

using model::start_sort_key;
using model::StartKey;

// What one view comes to, worked out on its own so that views can be
// treated side by side; the walk in id order then takes them in turn.
struct ViewWork {
    enum class Kind : std::uint8_t {
        left_out,
        conflict_reached,
        conflict_missed,
        deleted,
        failed,
        outside,
        issue,
        exported
    };
    // What the walk reads of every view first, together.
    Kind kind = Kind::left_out;
    const model::Qso* qso = nullptr;  // exported
    InlineVector<Expansion, 1> expansions;
    StartKey start_key{};                 // exported
    std::unique_ptr<Error> error;         // failed: the contact check or a time
    model::SourceRecord source;           // exported: made while its view is at hand, taken in id order
    std::unique_ptr<std::string> reason;  // issue; rare, so held apart from the work of every view
};

}  // namespace

PreparedExport read_prepared_export(std::string_view text) { return json::from_text<PreparedExport>(text); }

namespace {

// The filter's tests for a contact whose start is already read as at.
bool filter_matches_at(const model::RuleFilter& filter, const model::Qso& qso, UtcTime at) {
    if (!filter.bands.empty() && !model::lists_band(filter.bands, qso.band)) return false;
    if (filter.confirmed_only && std::none_of(model::kAllChannels.begin(), model::kAllChannels.end(),
                                              [&](model::Channel c) { return model::qsl_field_received(c, qso, {}); }))
        return false;
    if (!filter.modes.empty() && !contains(filter.modes, qso.mode)) return false;
    if (filter.start_utc && at < parse_time(*filter.start_utc)) return false;
    if (filter.end_utc) return at < parse_time(*filter.end_utc);
    return true;
}

// The selection's tests after its id list, which the preparation has
// already applied through a set.
bool scope_matches_at(const model::ExportSelection& selection, const model::Qso& qso, UtcTime at) {
    if (!selection.station_callsign.empty() && selection.station_callsign != qso.station_callsign) return false;
    if (!selection.activity_ids.empty()) {
        const std::string* activity = activity_field(qso);
        if (!activity || !contains(selection.activity_ids, *activity)) return false;
    }
    return filter_matches_at(selection.filter, qso, at);
}

template <class Take>
void for_each_key_value(const std::vector<model::GroupBy>& group_by, const model::Qso& qso,
                        const std::optional<std::string>& code, Take&& take) {
    for (const auto g : group_by) {
        switch (g) {
            case model::GroupBy::station_call: take(std::string_view(qso.station_callsign)); break;
            case model::GroupBy::utc_date: take(std::string_view(format_date(parse_time(qso.start_utc)))); break;
            case model::GroupBy::local_reference: take(code ? std::string_view(*code) : std::string_view()); break;
            case model::GroupBy::activity: {
                const std::string* activity = activity_field(qso);
                take(activity ? std::string_view(*activity) : std::string_view());
                break;
            }
        }
    }
}

// A group key as one text, each value its length and then its bytes: equal
// texts are equal keys, and the key of one short value is made without an
// allocation, which a list of values would cost every contact.
std::string packed_group_key(const std::vector<model::GroupBy>& group_by, const model::Qso& qso,
                             const std::optional<std::string>& code) {
    std::string packed;
    for_each_key_value(group_by, qso, code, [&](std::string_view value) {
        const auto size = static_cast<std::uint32_t>(value.size());
        packed.append(reinterpret_cast<const char*>(&size), sizeof size);
        packed.append(value);
    });
    return packed;
}

std::vector<std::string> unpacked_group_key(std::string_view packed) {
    std::vector<std::string> key;
    while (!packed.empty()) {
        std::uint32_t size = 0;
        std::memcpy(&size, packed.data(), sizeof size);
        key.emplace_back(packed.substr(sizeof size, size));
        packed.remove_prefix(sizeof size + size);
    }
    return key;
}

}  // namespace

std::vector<std::string> local_reference_codes(const model::Qso& qso, const std::optional<std::string>& program) {
    std::set<std::string> codes;
    if (program)
        for (const auto& r : qso.references)
            if (r.side == model::Side::local && r.program == *program) codes.insert(r.code);
    return {codes.begin(), codes.end()};
}

namespace {

std::vector<RequiredField> read_required(const std::vector<std::string>& required) {
    std::vector<RequiredField> out;
    out.reserve(required.size());
    for (const auto& field : required) out.emplace_back(field);
    return out;
}

std::vector<std::string> missing_fields(const std::vector<RequiredField>& required, const model::Qso& qso) {
    std::vector<std::string> missing;
    for (const RequiredField& field : required)
        if (field.missing(qso)) missing.push_back(field.name());
    return missing;
}

}  // namespace

std::string manifest_time(UtcTime moment) {
    int digits = 0;
    if (moment.nanos % 1000000000 != 0) digits = moment.nanos % 1000000 == 0 ? 3 : moment.nanos % 1000 == 0 ? 6 : 9;
    return format_rfc3339_offset(moment, digits);
}

namespace {

const model::ExportRule& find_recipe(const rules::RulePack& pack, std::string_view recipe) {
    const auto it = std::find_if(pack.exports.begin(), pack.exports.end(),
                                 [&](const model::ExportRule& r) { return r.id == recipe; });
    if (it == pack.exports.end()) throw Error(tr(messages::recipe_not_found));
    return *it;
}

// What the manifest says of the package before any view is read.
model::Manifest manifest_head(const rules::RuleSource& source, const rules::ResolvedRules& resolved,
                              std::string_view recipe, const model::ExportSelection& selection, const Uuid& collection,
                              UtcTime created) {
    model::Manifest m;
    m.format = model::kExportFormat;
    m.id = new_uuid_v4();
    m.collection = collection;
    m.created_at = manifest_time(created);
    m.engine = model::kExportEngine;
    m.rule_digest = json::digest_of(resolved.pack);
    m.rule_source_digest = rules::digest_rule_source(source);
    m.trust = resolved.trust;
    m.recipe = std::string(recipe);
    m.selection = selection;
    return m;
}

// The positions of the views in id order, sorted by the ids' words held
// beside them so that the sort reads no view; whether two views share an id.
std::vector<std::uint32_t> views_by_id(const std::vector<const model::QsoView*>& views, bool& shared_id) {
    struct ById {
        UuidWords id;
        std::uint32_t position;
    };
    std::vector<ById> by_id;
    by_id.reserve(views.size());
    for (std::size_t i = 0; i < views.size(); ++i)
        by_id.push_back({uuid_words(views[i]->id), static_cast<std::uint32_t>(i)});
    std::sort(by_id.begin(), by_id.end(), [](const ById& a, const ById& b) { return a.id < b.id; });
    shared_id = std::adjacent_find(by_id.begin(), by_id.end(),
                                   [](const ById& a, const ById& b) { return a.id == b.id; }) != by_id.end();
    std::vector<std::uint32_t> order;
    order.reserve(views.size());
    for (const ById& b : by_id) order.push_back(b.position);
    return order;
}

// The ADIF records of the exported forms, written by the workers beside
// their checks while each contact is at hand, so that the files are then
// only the records copied in start order. Each worker appends to a block of
// its own, and a block never moves once made. Past the output's budget no
// more is written: the package is refused then.
class RecordBlocks {
public:
    RecordBlocks() : generation_(++generations_) {}
    RecordBlocks(const RecordBlocks&) = delete;
    RecordBlocks& operator=(const RecordBlocks&) = delete;

    // The record of qso, or nothing once the records are past the budget.
    std::optional<std::string_view> add(const model::Qso& qso, std::optional<std::string_view> program) {
        if (past_budget_.load(std::memory_order_relaxed)) return std::nullopt;
        thread_local std::string record;  // its room reused from record to record
        record.clear();
        adif::write_adif_record(record, qso, program);
        if (written_.fetch_add(record.size(), std::memory_order_relaxed) + record.size() > kMaxBytes) {
            past_budget_ = true;
            return std::nullopt;
        }
        thread_local Current current;
        if (current.generation != generation_ || current.block->capacity() - current.block->size() < record.size()) {
            current.block = take_block(record.size());
            current.generation = generation_;
        }
        const std::size_t at = current.block->size();
        current.block->append(record);
        return std::string_view(*current.block).substr(at);
    }
    bool past_budget() const { return past_budget_; }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    struct Current {
        std::uint64_t generation = 0;
        std::string* block = nullptr;
    };
    std::string* take_block(std::size_t least) {
        auto block = std::make_unique<std::string>();
        block->reserve(std::max(kBlock, least));
        std::lock_guard lock(mutex_);
        return blocks_.emplace_back(std::move(block)).get();
    }

    // Tells this preparation's blocks from those a thread last wrote to,
    // which may be gone.
    static inline std::atomic<std::uint64_t> generations_{0};
    const std::uint64_t generation_;
    std::atomic<std::size_t> written_{0};
    std::atomic<bool> past_budget_{false};
    std::mutex mutex_;
    std::vector<std::unique_ptr<std::string>> blocks_;
};

// What the checks of every view share.
struct ViewChecks {
    const model::ExportSelection& selection;
    const std::set<Uuid>& selected;
    const model::ExportRule& rule;
    const rules::RulePack& pack;
    bool by_reference = false;
    bool by_activity = false;
    RecordBlocks& records;
    std::vector<RequiredField> required = read_required(rule.required_fields);

    // Views outside qso_ids never get here.
    bool in_scope_at(const model::Qso& qso, UtcTime at) const {
        return scope_matches_at(selection, qso, at) && filter_matches_at(pack.filter, qso, at);
    }
    bool in_scope(const model::Qso& qso) const { return in_scope_at(qso, parse_time(qso.start_utc)); }
};

// The record of what went in, its heads in the order of their text.
void record_source(model::SourceRecord& record, const model::QsoView& view, const Digest& qso_digest) {
    record.id = view.id;
    record.heads.reserve(view.variants.size());
    for (const auto& v : view.variants) record.heads.push_back(v.head);
    if (record.heads.size() > 1)
        std::sort(record.heads.begin(), record.heads.end(), [](const model::HeadDigest& a, const model::HeadDigest& b) {
            std::array<char, 64> x, y;
            return a.text(x) < b.text(y);
        });
    record.qso_digest = model::HeadDigest(qso_digest);
}

// An exported contact's record and its exported forms.
void expand_exported(ViewWork& w, const ViewChecks& checks, const model::QsoView& view, const model::Qso& qso,
                     const std::vector<std::string>& codes) {
    w.kind = ViewWork::Kind::exported;
    // A contact's canonical text is its compact text with the members
    // reordered (it holds no floating point and no key twice), so its
    // length is also the compact size of a contact exported as it is.
    // One writer per worker, its buffer and work room reused from contact
    // to contact.
    thread_local json::CanonicalWriter writer;
    const std::string_view canonical = writer.write(qso);
    record_source(w.source, view, sha256(canonical));
    w.qso = &qso;
    w.start_key = start_sort_key(qso.start_utc);
    const std::optional<std::string>& program = checks.pack.reference_program;
    // Whose references take the SIG pair in the record.
    const std::optional<std::string_view> sig_program =
        program ? std::optional<std::string_view>(*program) : std::nullopt;
    const auto expand = [&](const std::optional<std::string>& code) {
        Expansion& e = w.expansions.emplace_back();
        std::optional<model::Qso> copy;
        if (needs_copy(qso, program, code)) copy = exported_copy(qso, program, code);
        // Past the budget the walk refuses the package anyway.
        e.size = copy ? json::compact_size(*copy, kMaxBytes).value_or(kMaxBytes + 1)
                      : std::min(canonical.size(), kMaxBytes + 1);
        e.adif = checks.records.add(copy ? *copy : qso, sig_program).value_or(std::string_view());
        e.key = packed_group_key(checks.rule.group_by, qso, code);
        e.key_hash = std::hash<std::string>{}(e.key);
    };
    if (!checks.by_reference) {
        w.expansions.reserve(1);
        expand(std::nullopt);
        return;
    }
    w.expansions.reserve(codes.size());
    for (const std::string& code : codes) expand(code);
}

// The contacts a worker reads next, asked for a few views ahead of view i:
// each its variants, then the contact in them, its lists and their texts.
void ask_ahead(const std::vector<const model::QsoView*>& views, std::size_t i) {
    constexpr std::size_t kViewsAhead = 16;
    const auto contact_at = [&](std::size_t k) -> const model::Qso* {
        if (i + k >= views.size() || views[i + k]->variants.empty()) return nullptr;
        return views[i + k]->variants.front().change.contact();
    };
    if (i + 2 * kViewsAhead < views.size()) prefetch(views[i + 2 * kViewsAhead]);
    if (i + kViewsAhead < views.size() && !views[i + kViewsAhead]->variants.empty()) {
        const auto* variant = reinterpret_cast<const char*>(views[i + kViewsAhead]->variants.data());
        prefetch(variant);
        prefetch(variant + 64);
    }
    if (const model::Qso* q = contact_at(3 * kViewsAhead / 4)) model::prefetch_qso(*q, model::QsoPart::record);
    if (const model::Qso* q = contact_at(kViewsAhead / 2)) model::prefetch_qso(*q, model::QsoPart::lists);
    if (const model::Qso* q = contact_at(kViewsAhead / 4)) model::prefetch_qso(*q, model::QsoPart::texts);
}

// One view on its own, as the workers take it: the checks, and for an
// exported contact its digest and exported forms. A refusal is kept for
// the walk to throw in id order.
void work_on_view(const ViewChecks& checks, const model::QsoView& view, ViewWork& w) {
    if (view.variants.empty() || (checks.selection.qso_ids && !checks.selected.contains(view.id))) return;
    try {
        if (view.conflict) {
            const bool reached = std::any_of(view.variants.begin(), view.variants.end(), [&](const model::Variant& v) {
                const model::Qso* qso = v.change.contact();
                return qso && checks.in_scope(*qso);
            });
            w.kind = reached ? ViewWork::Kind::conflict_reached : ViewWork::Kind::conflict_missed;
            return;
        }
        const model::Qso* qso = view.variants.front().change.contact();
        if (view.deleted || !qso) {
            w.kind = ViewWork::Kind::deleted;
            return;
        }
        const auto start = model::validate_qso_start(*qso);
        if (!start) {
            w.kind = ViewWork::Kind::failed;
            w.error = std::make_unique<Error>(std::move(start.error()));
            return;
        }
        if (!checks.in_scope_at(*qso, *start)) {
            w.kind = ViewWork::Kind::outside;
            return;
        }
        std::vector<std::string> missing = missing_fields(checks.required, *qso);
        const std::vector<std::string> codes = local_reference_codes(*qso, checks.pack.reference_program);
        if (checks.by_reference && codes.empty()) missing.emplace_back("local_reference");
        if (checks.by_activity && !activity_field(*qso)) missing.emplace_back("activity");
        if (!missing.empty()) {
            w.kind = ViewWork::Kind::issue;
            std::string reason(messages::missing_prefix);
            for (std::size_t k = 0; k < missing.size(); ++k) reason += (k ? ", " : "") + missing[k];
            w.reason = std::make_unique<std::string>(std::move(reason));
            return;
        }
        expand_exported(w, checks, view, *qso, codes);
    } catch (const Error& e) {
        w = ViewWork{};
        w.kind = ViewWork::Kind::failed;
        w.error = std::make_unique<Error>(e);
    }
}

// The views' work taken in id order: the manifest's issues and
// exclusions, the package's limits, and the groups in order of their first
// member, found through the hashes the workers worked out.
class Walk {
public:
    Walk(model::Manifest& m, std::size_t view_limit) : m_(m), view_limit_(view_limit) {}

    void take(const model::QsoView& view, ViewWork& w, const model::ExportSelection& selection) {
        switch (w.kind) {
            case ViewWork::Kind::left_out:
            case ViewWork::Kind::conflict_missed:
            case ViewWork::Kind::outside: ++m_.excluded; return;
            case ViewWork::Kind::conflict_reached:
                count_taken();
                m_.issues.push_back({view.id, "", std::string(messages::unresolved_conflict)});
                return;
            case ViewWork::Kind::deleted:
                if (selection.qso_ids) {
                    count_taken();
                    m_.issues.push_back({view.id, "", std::string(messages::selected_deleted)});
                } else {
                    ++m_.excluded;
                }
                return;
            case ViewWork::Kind::failed: throw *w.error;
            case ViewWork::Kind::issue:
                count_taken();
                m_.issues.push_back({view.id, view.variants.front().change.contact()->call, *w.reason});
                return;
            case ViewWork::Kind::exported: break;
        }
        count_taken();
        for (const Expansion& e : w.expansions) add_member(view, w, e);
    }

    std::vector<Group>& groups() { return groups_; }

private:
    // The views the selection takes in, whether they are exported or
    // become issues; those it leaves out cost nothing and are not counted.
    void count_taken() {
        if (++taken_ > view_limit_) throw Error(tr(messages::input_too_large));
    }
    void add_member(const model::QsoView& view, const ViewWork& w, const Expansion& e) {
        expanded_ += e.size;
        if (expanded_ > kMaxBytes) throw Error(tr(messages::expansion_too_large));
        std::size_t g = groups_.size();
        for (auto [it, end] = group_at_.equal_range(e.key_hash); it != end; ++it)
            if (*groups_[it->second].packed_key == e.key) {
                g = it->second;
                break;
            }
        if (g == groups_.size()) {
            if (groups_.size() == kMaxFiles) throw Error(tr(messages::too_many_files));
            groups_.push_back({&e.key, unpacked_group_key(e.key), {}});
            group_at_.emplace(e.key_hash, g);
        }
        groups_[g].members.push_back({w.qso, e.adif, view.id, w.start_key});
    }

    model::Manifest& m_;
    const std::size_t view_limit_;
    std::size_t taken_ = 0;
    std::size_t expanded_ = 0;
    std::vector<Group> groups_;
    std::unordered_multimap<std::size_t, std::size_t> group_at_;
};

// The walk in id order, views read ahead, that refuses what the package
// cannot take at the first view in id order that it cannot.
Walk walk_in_id_order(model::Manifest& m, std::size_t view_limit, const std::vector<const model::QsoView*>& views,
                      std::vector<ViewWork>& work, const std::vector<std::uint32_t>& order,
                      const model::ExportSelection& selection) {
    Walk walk(m, view_limit);
    const auto at = [&](std::size_t i) -> ViewWork& { return work[order[i]]; };
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + kAhead < order.size()) {
            prefetch(views[order[i + kAhead]]);
            prefetch(&at(i + kAhead).kind);
            prefetch(&at(i + kAhead).start_key);
        }
        if (i + kAhead / 2 < order.size()) prefetch(at(i + kAhead / 2).expansions.data());
        if (i + kAhead / 4 < order.size()) {
            const ViewWork& ahead = at(i + kAhead / 4);
            if (!ahead.expansions.empty()) prefetch(ahead.expansions[0].key.data());
        }
        const model::QsoView& view = *views[order[i]];
        if (view.variants.empty()) throw Error(tr(messages::view_without_variants));
        if (i > 0 && views[order[i - 1]]->id == view.id) throw Error(tr(messages::duplicate_entity));
        walk.take(view, at(i), selection);
    }
    return walk;
}

// The sources in id order and the digest of their canonical array, on a
// thread of its own beside the walk and the files: it takes each record
// the workers made, which nothing else reads, and writes its text into one
// buffer to hash it. Stopped and joined when the preparation ends
// early.
class Sources {
public:
    Sources(const std::vector<std::uint32_t>& order, std::vector<ViewWork>& work)
        : thread_(spawn_named("export-sources", [this, &order, &work] {
              try {
                  digest(order, work);
              } catch (...) {
                  failure_ = store::job_failure();
              }
          })) {}
    Sources(const Sources&) = delete;
    Sources& operator=(const Sources&) = delete;
    ~Sources() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    // The records, and the digest as the manifest's input digest; the
    // thread's failure, if it had one.
    std::vector<model::SourceRecord> take(std::string& digest) {
        thread_.join();
        if (failure_) std::rethrow_exception(failure_);
        digest = std::move(digest_);
        return std::move(records_);
    }

private:
    void digest(const std::vector<std::uint32_t>& order, std::vector<ViewWork>& work) {
        const auto at = [&](std::size_t i) -> ViewWork& { return work[order[i]]; };
        records_.reserve(static_cast<std::size_t>(std::count_if(
            work.begin(), work.end(), [](const ViewWork& w) { return w.kind == ViewWork::Kind::exported; })));
        Sha256 hash;
        // One writer for every record, its work room reused.
        json::CanonicalWriter writer;
        std::string text = "[";
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i % 4096 == 0 && stop_) return;
            if (i + kAhead < order.size()) {
                // A view's work spans more than one line; its kind and its
                // record may lie on either.
                prefetch(&at(i + kAhead).kind);
                prefetch(&at(i + kAhead).source);
            }
            if (i + kAhead / 2 < order.size()) prefetch(at(i + kAhead / 2).source.heads.data());
            ViewWork& w = at(i);
            if (w.kind != ViewWork::Kind::exported) continue;
            if (!records_.empty()) text += ',';
            text += writer.write(w.source);
            records_.push_back(std::move(w.source));
            if (text.size() >= 65536) {
                hash.update(text);
                text.clear();
            }
        }
        text += ']';
        hash.update(text);
        const Digest d = hash.finish();
        digest_ = hex_encode(ByteView(d.data(), d.size()));
    }

    std::atomic<bool> stop_{false};
    std::exception_ptr failure_;
    std::vector<model::SourceRecord> records_;
    std::string digest_;
    std::thread thread_;  // last: starts once the members above are made
};

// Selected ids that no view has.
void add_missing_selected(model::Manifest& m, const model::ExportSelection& selection,
                          const std::vector<const model::QsoView*>& views) {
    if (!selection.qso_ids) return;
    std::set<Uuid> seen;
    for (const auto* v : views) seen.insert(v->id);
    for (const auto& id : *selection.qso_ids)
        if (!seen.contains(id)) m.issues.push_back({id, "", std::string(messages::selected_missing)});
}

// The views' positions in id order, sorted on a thread of its own beside
// the workers' checks, which do not read it, so that no core waits on the
// sort alone.
class IdOrder {
public:
    explicit IdOrder(const std::vector<const model::QsoView*>& views)
        : sorting_([this, &views] {
              set_current_thread_name("export-order");
              try {
                  order_ = views_by_id(views, shared_id_);
              } catch (...) {
                  unsorted_ = std::current_exception();
              }
          }) {}

    // The order once sorted; the sort's failure, if it had one.
    const std::vector<std::uint32_t>& wait() {
        if (sorting_.joinable()) sorting_.join();
        if (unsorted_) std::rethrow_exception(unsorted_);
        return order_;
    }
    // Whether two views share an id; read after wait.
    bool shared_id() const { return shared_id_; }

private:
    std::vector<std::uint32_t> order_;
    bool shared_id_ = false;
    std::exception_ptr unsorted_;
    std::jthread sorting_;  // last: starts once the members above are made
};

// Every view's work, worked on in the caller's order, mostly the order of
// their memory too, each view's work made in its place in the list, and
// read back in id order. In chunks short enough that the last one does
// not keep the other workers waiting long.
std::vector<ViewWork> check_views(const ViewChecks& checks, const std::vector<const model::QsoView*>& views,
                                  const store::Parallelism& workers) {
    store::Parallelism checking = workers;
    checking.chunks_per_thread = 16;
    std::vector<ViewWork> work(views.size());
    store::for_each_index(
        views.size(),
        [&](std::size_t i) {
            ask_ahead(views, i);
            work_on_view(checks, *views[i], work[i]);
        },
        checking);
    return work;
}

// What the walk makes depends on its order only through the refusal it
// meets first and the order of the issues. So it takes the views in the
// order they lie in memory, and the issues are put in id order after;
// only a walk that meets a refusal (or views that share an id) is done
// again in id order, so that the refusal given is the first in id order.
Walk walk_views(model::Manifest& m, std::size_t view_limit, const std::vector<const model::QsoView*>& views,
                std::vector<ViewWork>& work, const IdOrder& ids, const std::vector<std::uint32_t>& order,
                const model::ExportSelection& selection) {
    if (!ids.shared_id()) {
        const std::size_t excluded = m.excluded, issues = m.issues.size();
        const auto walk_issues = [&] { return m.issues.begin() + static_cast<std::ptrdiff_t>(issues); };
        std::optional<Walk> walked(std::in_place, m, view_limit);
        try {
            for (std::size_t i = 0; i < views.size(); ++i) {
                if (views[i]->variants.empty()) throw Error(tr(messages::view_without_variants));
                walked->take(*views[i], work[i], selection);
            }
            std::stable_sort(walk_issues(), m.issues.end(),
                             [](const model::ExportIssue& a, const model::ExportIssue& b) { return a.id < b.id; });
            return std::move(*walked);
        } catch (const Error&) {
            walked.reset();
            m.issues.erase(walk_issues(), m.issues.end());
            m.excluded = excluded;
        }
    }
    return walk_in_id_order(m, view_limit, views, work, order, selection);
}

}  // namespace

PreparedExport prepare_export_files(const rules::RuleSource& source, std::string_view recipe,
                                    const model::ExportSelection& selection, const Uuid& collection,
                                    const std::vector<const model::QsoView*>& views, std::string_view created_at,
                                    std::size_t view_limit, const store::Parallelism& workers) {
    check_selection(selection);
    const rules::ResolvedRules resolved = rules::resolve_rule_source(source);
    const rules::RulePack& pack = resolved.pack;
    const model::ExportRule& rule = find_recipe(pack, recipe);
    const UtcTime created = parse_time(created_at);

    PreparedExport out;
    out.manifest = manifest_head(source, resolved, recipe, selection, collection, created);
    out.rule = source;
    model::Manifest& m = out.manifest;

    IdOrder ids(views);
    std::set<Uuid> selected;
    if (selection.qso_ids) selected.insert(selection.qso_ids->begin(), selection.qso_ids->end());
    RecordBlocks records;
    const ViewChecks checks{selection,
                            selected,
                            rule,
                            pack,
                            groups_by(rule, model::GroupBy::local_reference),
                            groups_by(rule, model::GroupBy::activity),
                            records};
    std::vector<ViewWork> work = check_views(checks, views, workers);
    const std::vector<std::uint32_t>& order = ids.wait();

    Sources sources(order, work);
    Walk walk = walk_views(m, view_limit, views, work, ids, order, selection);
    add_missing_selected(m, selection, views);

    write_package_files(out, walk.groups(), rule, records.past_budget(), created, std::max(1U, workers.threads));
    m.sources = sources.take(m.input_digest);
    // With the sources taken, a view's work keeps next to nothing on the
    // heap: going over it once here costs less than starting workers for it.
    free_storage(work);
    m.ready = m.issues.empty() && !m.sources.empty();
    return out;
}

PreparedExport prepare_export_files(const rules::RuleSource& source, std::string_view recipe,
                                    const model::ExportSelection& selection, const Uuid& collection,
                                    const std::vector<model::QsoView>& views, std::string_view created_at,
                                    std::size_t view_limit, const store::Parallelism& workers) {
    return prepare_export_files(source, recipe, selection, collection, model::view_pointers(views), created_at,
                                view_limit, workers);
}

}  // namespace korvale::exports
