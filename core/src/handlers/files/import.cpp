#include "handlers/files/import.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "adif/import_text.hpp"
#include "adif/record.hpp"
#include "base/error.hpp"
#include "base/memory.hpp"
#include "cabrillo/reader.hpp"
#include "contact_cache/contact_cache.hpp"
#include "cty/callsign_country.hpp"
#include "handlers/messages.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/events.hpp"
#include "logbooks/view_queries.hpp"
#include "model/dedup_key.hpp"
#include "model/log_filter.hpp"
#include "model/operating.hpp"
#include "model/selections.hpp"
#include "qrz/sort_rows.hpp"
#include "store/presets.hpp"

namespace korvale::handlers {
namespace {

constexpr std::size_t kSampleLimit = 6;

std::vector<std::pair<std::string, std::uint64_t>> stations_of(std::span<const model::Qso> contacts) {
    std::map<std::string, std::uint64_t> counts;
    for (const model::Qso& q : contacts) ++counts[q.station_callsign];
    std::vector<std::pair<std::string, std::uint64_t>> out = qrz::station_count_pairs(std::move(counts));
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

adif::AdifRead read_log(std::string_view text, std::string_view station_callsign) {
    if (cabrillo::detect_cabrillo(text)) return cabrillo::read_cabrillo(text, station_callsign);
    return adif::parse_adif_text(text, station_callsign);
}

}  // namespace

ContactKeys existing_contact_keys(std::span<const contact_cache::SharedView> views) {
    ContactKeys keys;
    keys.reserve(views.size());
    for (const contact_cache::SharedView& v : views)
        if (const model::Qso* q = model::current_qso(*v)) keys.insert(model::qso_dedup_key(*q));
    return keys;
}

model::Preset find_work_profile(store::Store& store, const Uuid& id) {
    const std::vector<model::Preset> presets = store::list_presets(store.connection);
    const model::Preset* found = model::find_preset_by_id(std::span<const model::Preset>(presets), id);
    if (!found) throw Error(messages::no_such_work_profile());
    return *found;
}

ImportPlan plan_import(std::vector<model::Qso> contacts, ContactKeys known, const model::Preset* profile) {
    ImportPlan plan;
    plan.contacts.reserve(contacts.size());  // grown step by step, a large file's contacts would be moved twice over
    for (model::Qso& q : contacts) {
        if (!known.insert(model::qso_dedup_key(q)).second) {
            ++plan.duplicates;
            continue;
        }
        plan.contacts.push_back(std::move(q));
    }
    plan.stations = stations_of(plan.contacts);
    for (model::Qso& q : plan.contacts) {
        if (profile) {
            if (model::operating_to_adif_fields(profile->operating, q)) ++plan.completed;
            q.fields[std::string(model::kActivityIdField)] = profile->id.to_string();
            q.fields[std::string(model::kActivityNameField)] = profile->name;
        }
        cty::cty_fill_fields(q);
    }
    return plan;
}

ImportReport import_adif(session::Session& session, const requests::ImportAdif& request) {
    ImportReport report;
    report.path = request.path;
    report.dry_run = request.dry_run;
    std::string text;
    try {
        text = adif::read_import_text(request.path, request.encoding);
    } catch (const adif::NotUtf8&) {
        if (!request.dry_run) throw;
        report.needs_encoding = true;
        return report;
    }
    adif::AdifRead read = read_log(text, request.station_callsign);
    free_storage(text);  // a large file is held once, as contacts, from here on
    if (!request.encoding.empty()) report.samples = adif::encoding_samples(read.contacts, kSampleLimit);

    store::Store store = open_joined_store(session);
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    ContactKeys known = existing_contact_keys(*cache->contacts);
    for (const auto& [id, qso] : logbooks::qsos_with_confirmations(store, *cache->contacts))
        known.insert(model::qso_dedup_key(qso));

    report.unowned = static_cast<std::uint64_t>(
        std::count_if(read.skipped.begin(), read.skipped.end(),
                      [](const adif::SkippedRecord& s) { return s.reason == adif::kNoOwnerMessage; }));
    report.skipped = std::move(read.skipped);
    report.ends_dated = read.ends_dated;
    report.trimmed = std::move(read.trimmed);
    report.left_out = std::move(read.left_out);

    std::optional<model::Preset> profile;
    if (request.activity) profile = find_work_profile(store, *request.activity);
    ImportPlan plan = plan_import(std::move(read.contacts), std::move(known), profile ? &*profile : nullptr);
    report.added = plan.contacts.size();
    report.duplicates = plan.duplicates;
    report.completed = plan.completed;
    report.stations = std::move(plan.stations);
    // A contact with confirmation fields takes more than one event.
    report.room = logbooks::contact_room(plan.contacts, logbooks::remaining_event_capacity(store.connection));

    if (!request.dry_run && !plan.contacts.empty()) {
        session::ProgressThrottle reporter = session.progress_reporter();
        logbooks::import_qsos_batch(store, std::move(plan.contacts), session::progress_fn(reporter));
    }
    return report;
}

}  // namespace korvale::handlers
