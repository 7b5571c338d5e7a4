#include "handlers/files/import.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "adif/import_text.hpp"
#include "adif/record.hpp"
#include "base/error.hpp"
#include "base/memory.hpp"
#include "base/text.hpp"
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
// The file's own texts in the report (a skipped record's call and reason, a
// left-out field's name) are shown in a dialog: a field of ten million
// characters would make a reply of ten megabytes, so longer texts are cut,
// with their length stated.
constexpr std::size_t kShownCharacters = 100;

void cut_for_reply(std::string& text) {
    if (text.size() <= kShownCharacters) return;
    const std::size_t characters = text::code_point_count(text);
    if (characters <= kShownCharacters) return;
    text.resize(text::first_characters(text, kShownCharacters).size());
    text += "… (" + std::to_string(characters) + " characters)";
}

void cut_for_reply(adif::FieldNotes& notes) {
    for (adif::FieldNote& note : notes.examples) cut_for_reply(note.field);
}

std::vector<std::pair<std::string, std::uint64_t>> stations_by_count(std::map<std::string, std::uint64_t> counts) {
    std::vector<std::pair<std::string, std::uint64_t>> out = qrz::station_count_pairs(std::move(counts));
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

std::vector<std::pair<std::string, std::uint64_t>> stations_of(std::span<const model::Qso> contacts) {
    std::map<std::string, std::uint64_t> counts;
    for (const model::Qso& q : contacts) ++counts[q.station_callsign];
    return stations_by_count(std::move(counts));
}

// A new contact as it is stored: the work profile's fields, when one is
// given, then the country fields; whether the profile added to it.
bool complete_contact(model::Qso& q, const model::Preset* profile) {
    bool completed = false;
    if (profile) {
        completed = model::operating_to_adif_fields(profile->operating, q);
        q.fields[std::string(model::kActivityIdField)] = profile->id.to_string();
        q.fields[std::string(model::kActivityNameField)] = profile->name;
    }
    cty::cty_fill_fields(q);
    return completed;
}

// What the import reads of the log before the contacts: the keys of those
// it holds (live, in the trash), the work profile and the events left.
struct LogSide {
    store::Store store;
    ContactKeys known;
    std::optional<model::Preset> profile;
};

LogSide log_side(session::Session& session, const requests::ImportAdif& request, ImportReport& report,
                 adif::AdifRead& read) {
    LogSide side{open_joined_store(session), {}, std::nullopt};
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), side.store);
    side.known = existing_contact_keys(*cache->contacts);
    for (const auto& [id, qso] : logbooks::qsos_with_confirmations(side.store, *cache->contacts))
        side.known.insert(model::qso_dedup_key(qso));

    report.unowned = static_cast<std::uint64_t>(
        std::count_if(read.skipped.begin(), read.skipped.end(),
                      [](const adif::SkippedRecord& s) { return s.reason == adif::kNoOwnerMessage; }));
    report.skipped = std::move(read.skipped);
    for (adif::SkippedRecord& skipped : report.skipped) {
        if (skipped.call) cut_for_reply(*skipped.call);
        cut_for_reply(skipped.reason);
    }
    report.ends_dated = read.ends_dated;
    report.trimmed = std::move(read.trimmed);
    report.left_out = std::move(read.left_out);
    cut_for_reply(report.trimmed);
    cut_for_reply(report.left_out);

    if (request.activity) side.profile = store::find_work_profile(side.store, *request.activity);
    return side;
}

// A dry run with contacts to store fails as their import would when no
// writer of the logbook can pass its checks (keys not on this computer, a
// revoked device): a preview that offers an import bound to fail misleads.
void check_import_can_write(store::Store& store) { logbooks::authorize_writer(store); }

// A Cabrillo log, read whole into contacts.
ImportReport import_read(session::Session& session, const requests::ImportAdif& request, ImportReport report,
                         adif::AdifRead read) {
    if (!request.encoding.empty()) report.samples = adif::encoding_samples(read.contacts, kSampleLimit);
    LogSide side = log_side(session, request, report, read);
    ImportPlan plan =
        plan_import(std::move(read.contacts), std::move(side.known), side.profile ? &*side.profile : nullptr);
    report.added = plan.contacts.size();
    report.duplicates = plan.duplicates;
    report.completed = plan.completed;
    report.stations = std::move(plan.stations);
    // A contact with confirmation fields takes more than one event.
    report.room = logbooks::contact_room(plan.contacts, logbooks::remaining_event_capacity(side.store.connection));

    if (plan.contacts.empty()) return report;
    if (request.dry_run) {
        check_import_can_write(side.store);
        return report;
    }
    session::ProgressThrottle reporter = session.progress_reporter();
    logbooks::import_qsos_batch(side.store, std::move(plan.contacts), session::progress_fn(reporter));
    return report;
}

// What the first reading of an ADIF file keeps of each contact.
struct ReadContact {
    std::string key;      // model::qso_dedup_key
    std::string station;  // its station callsign
    std::size_t events;   // logbooks::creation_event_count, which the completion leaves as it is
};

// An ADIF file, read once for the report and again, on the worker that
// signs, for the contacts to store: a large file is held once, as its
// text, and as contacts a chunk at a time.
ImportReport import_adif_text(session::Session& session, const requests::ImportAdif& request, ImportReport report,
                              const std::string& text) {
    std::vector<ReadContact> contacts;
    adif::AdifRead read = adif::tokenize_adif_each(text, request.station_callsign, false, [&](model::Qso&& q, bool) {
        if (!request.encoding.empty()) adif::add_encoding_samples(q, report.samples, kSampleLimit);
        contacts.push_back({model::qso_dedup_key(q), q.station_callsign, logbooks::creation_event_count(q)});
    });
    LogSide side = log_side(session, request, report, read);
    const model::Preset* profile = side.profile ? &*side.profile : nullptr;

    // As plan_import: a key known, or met earlier in the file, is a duplicate.
    std::vector<bool> fresh(contacts.size());
    std::vector<std::size_t> events;
    std::map<std::string, std::uint64_t> stations;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        if (!side.known.insert(std::move(contacts[i].key)).second) {
            ++report.duplicates;
            continue;
        }
        fresh[i] = true;
        ++stations[contacts[i].station];
        events.push_back(contacts[i].events);
    }
    free_storage(contacts);
    free_storage(side.known);
    report.added = events.size();
    report.stations = stations_by_count(std::move(stations));
    report.room = logbooks::contact_room_for_events(events, logbooks::remaining_event_capacity(side.store.connection));
    // The new contacts read again, in file order, for what is stored.
    const auto each_new = [&](const std::function<void(model::Qso &&)>& each) {
        std::size_t i = 0;
        adif::tokenize_adif_each(text, request.station_callsign, false, [&](model::Qso&& q, bool) {
            if (i >= fresh.size()) throw Error("the file changed between its readings");
            if (fresh[i++]) each(std::move(q));
        });
    };
    if (report.added == 0) return report;
    // A dry run reads the new contacts once more only to count what the
    // profile completes; an import counts it while it stores them.
    if (request.dry_run) {
        check_import_can_write(side.store);
        if (profile)
            each_new([&](model::Qso&& q) {
                if (complete_contact(q, profile)) ++report.completed;
            });
        return report;
    }
    logbooks::ContactStream stream;
    stream.contacts = report.added;
    for (const std::size_t n : events) stream.events += n;
    std::uint64_t completed = 0;
    stream.read = [&](const logbooks::ContactSink& store_it) {
        completed = 0;
        each_new([&](model::Qso&& q) {
            if (complete_contact(q, profile)) ++completed;
            store_it(std::move(q));
        });
    };
    session::ProgressThrottle reporter = session.progress_reporter();
    logbooks::import_qsos_stream(side.store, stream, session::progress_fn(reporter));
    report.completed = completed;
    return report;
}

}  // namespace

ContactKeys existing_contact_keys(std::span<const contact_cache::SharedView> views) {
    ContactKeys keys;
    keys.reserve(views.size());
    for (const contact_cache::SharedView& v : views)
        if (const model::Qso* q = model::current_qso(*v)) keys.insert(model::qso_dedup_key(*q));
    return keys;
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
    for (model::Qso& q : plan.contacts)
        if (complete_contact(q, profile)) ++plan.completed;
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
    if (!cabrillo::detect_cabrillo(text)) return import_adif_text(session, request, std::move(report), text);
    adif::AdifRead read = cabrillo::read_cabrillo(text, request.station_callsign);
    free_storage(text);  // a large file is held once, as contacts, from here on
    return import_read(session, request, std::move(report), std::move(read));
}

}  // namespace korvale::handlers
