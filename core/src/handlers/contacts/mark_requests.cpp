/*
 * Judges references, a draft contact and spots against the cached contacts of the log. Both
 * requests build contacts that do not exist yet from typed or spotted values and the station
 * settings, then let the award programs say what they would gain, using the same credit input.
 * reference_marks scans the contacts for each reference asked, while spot_marks first builds two
 * lookup tables so that a spot's earlier contacts and references need no scan of their own. Spots,
 * probes, verdicts and replies are tied together by position alone, so their order must stay that
 * of the request.
 */
#include "handlers/contacts/mark_requests.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "base/text.hpp"
#include "catalog/reference_names.hpp"
#include "contact_cache/contact_cache.hpp"
#include "contact_cache/marks.hpp"
#include "cty/callsign_country.hpp"
#include "handlers/award_cache.hpp"
#include "model/bands.hpp"
#include "model/view.hpp"
#include "programs/applied.hpp"
#include "programs/gains.hpp"
#include "programs/rule_inputs.hpp"
#include "store/presets.hpp"

namespace korvale::handlers {

namespace {

// The credit input of the session's contacts, as the award requests hold it.
programs::CreditLookup credit_of_cache(session::Session& session, store::Store& store,
                                       const std::shared_ptr<const contact_cache::ContactCache>& cache) {
    // The cache is captured by value because the result points at its labels; the closure keeps
    // them alive. Session and store are captured by reference and must outlive it, and the digest
    // is worked out only when the lookup is called.
    return [&session, &store, cache] {
        return programs::CreditRef{&contact_cache::confirmation_labels(*cache),
                                   credit_digest_of(session, store, cache)};
    };
}

template <class F>
void for_current(std::span<const contact_cache::SharedView> contacts, F&& f) {
    // Views without a current contact are passed over here, so the counts, today's list and the
    // spot tables built through this helper all leave them out.
    for (const contact_cache::SharedView& view : contacts)
        if (const model::Qso* qso = model::current_qso(*view)) f(*qso);
}

std::vector<const model::Qso*> started_on(std::span<const contact_cache::SharedView> contacts, std::string_view day) {
    std::vector<const model::Qso*> out;
    for_current(contacts, [&](const model::Qso& q) {
        // Compares the leading date text of the start, so day must be written the way start_utc
        // begins. The pointers collected lead into the shared views and hold only while those
        // live.
        if (std::string_view(q.start_utc).starts_with(day)) out.push_back(&q);
    });
    return out;
}

model::Qso draft_contact(const requests::MarkDraft& draft) {
    model::Qso qso;
    qso.band = draft.band;
    qso.mode = draft.mode;
    qso.gridsquare = draft.gridsquare;
    qso.fields = model::ExtraFields(draft.fields.begin(), draft.fields.end());
    const std::pair<const char*, const std::string*> given[] = {
        {"DXCC", &draft.dxcc}, {"CQZ", &draft.cqz}, {"STATE", &draft.state}};
    // A filled member wins over the same key in the draft's fields, and a blank one leaves that
    // key alone: with CQZ 14 in the fields, a typed " 15 " gives 15, while spaces alone keep 14.
    for (const auto& [name, value] : given)
        if (const std::string_view trimmed = text::trim(*value); !trimmed.empty())
            qso.fields.insert_or_assign(name, std::string(trimmed));
    return qso;
}

// The contact the draft would make if logged now: the draft's own values,
// the station settings, and the entry's references beside the own ones.
model::Qso draft_candidate(const requests::MarkDraft& draft, const model::Operating& operating, std::string now,
                           const requests::ReferenceMarks& request) {
    model::Qso qso = draft_contact(draft);
    qso.call = text::ascii_upper(text::trim(draft.call));
    qso.station_callsign = operating.station_callsign;
    qso.operator_ = operating.operator_;
    qso.my_gridsquare = operating.my_gridsquare;
    qso.start_utc = std::move(now);
    qso.references = request.references;
    // Own references are added as local whatever side they came with, while the entry's references
    // keep the side they were given.
    for (const model::Reference& mine : request.own)
        qso.references.push_back({mine.program, mine.code, model::Side::local});
    return qso;
}

// The names of the programs giving the status, repeats next to each other
// dropped.
std::vector<std::string> programs_with_status(std::span<const ProgramVerdict> verdicts,
                                              const std::map<std::string, std::string>& names,
                                              std::string_view status) {
    std::vector<std::string> out;
    for (const ProgramVerdict& v : verdicts) {
        if (v.status != status) continue;
        const auto name = names.find(v.program);
        // A verdict whose key has no name is dropped, so names must be keyed exactly as the
        // verdicts are.
        if (name == names.end()) continue;
        // Only the last name is compared: verdicts named A, A, B, A come out as A, B, A. Programs
        // sharing a name collapse only while they are neighbours.
        if (out.empty() || out.back() != name->second) out.push_back(name->second);
    }
    return out;
}

std::optional<CatalogMark> catalog_mark(std::string_view code, const catalog::CatalogNames* catalog) {
    // No catalog gives no mark at all, which differs from a mark saying that the catalog was read
    // and lacks the code.
    if (catalog == nullptr) return std::nullopt;
    // The code is trimmed and upper-cased before the lookup, so the catalog's keys have to be in
    // upper case to be found.
    const auto it = catalog->codes.find(text::ascii_upper(text::trim(code)));
    return CatalogMark{it != catalog->codes.end(), it != catalog->codes.end() && it->second, catalog->source};
}

}  // namespace

ReferenceMark reference_mark_of(const model::Reference& asked, std::span<const contact_cache::SharedView> contacts,
                                std::span<const model::Reference> own, const catalog::CatalogNames* catalog) {
    std::uint64_t count = 0;
    for_current(contacts, [&](const model::Qso& q) {
        // Asks whether the contact holds the reference at all, so one that lists it twice still
        // counts once. Local references are ignored, as they tell where the station itself was.
        const bool holds = std::any_of(q.references.begin(), q.references.end(), [&](const model::Reference& r) {
            return r.side == model::Side::remote && contact_cache::same_reference_program(r.program, asked.program) &&
                   text::ascii_iequals(r.code, asked.code);
        });
        if (holds) ++count;
    });
    // Compares the program only and not the code: one own local reference of the same program is
    // enough, whichever place it names.
    const bool p2p = std::any_of(own.begin(), own.end(), [&](const model::Reference& r) {
        return r.side == model::Side::local && contact_cache::same_reference_program(r.program, asked.program);
    });
    return {asked.program, asked.code, count, count == 0, p2p, catalog_mark(asked.code, catalog)};
}

ReferenceMarksReply reference_marks(session::Session& session, store::Store& store,
                                    const requests::ReferenceMarks& request, const Clock& clock) {
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    // Must stay in scope to the end of the function, because contacts and the pointers in today
    // lead into what it holds.
    const std::span<const contact_cache::SharedView> contacts(*cache->contacts);

    std::vector<ReferenceMark> marks;
    // Local references get no mark, so the reply can hold fewer marks than the request has
    // references; match them by program and code, not by position.
    for (const model::Reference& r : request.references)
        if (r.side == model::Side::remote) {
            // The local pointer keeps the catalog alive while the mark is made. It may be null,
            // and the mark then carries no catalog part.
            const auto names =
                catalog::reference_catalog_names(session.slot<catalog::ReferenceNamesCache>(), store, r.program);
            marks.push_back(reference_mark_of(r, contacts, request.own, names.get()));
        }

    // Without a draft an empty one stands in. Its blank call leaves the gain empty and
    // in_activation at 0, while marks, programs and activation are still answered.
    const requests::MarkDraft draft = request.draft.value_or(requests::MarkDraft{});
    const auto index = mark_index_of(*cache);
    std::vector<std::string> new_ones = contact_cache::reference_band_marks(index->worked, draft_contact(draft));

    json::Written<std::vector<programs::ActiveProgram>> active(programs::active_program_results(store));

    const std::vector<const model::Qso*> today = started_on(contacts, format_date(clock.now()));
    const std::vector<programs::Program> list = programs::load_logbook_programs(store);
    std::uint64_t in_activation = 0;
    std::vector<programs::GainItem> gain;
    if (const std::string_view call = text::trim(draft.call); !call.empty()) {
        // Counts today's contacts with exactly this call, ignoring case, made from at least one of
        // the own references. A contact made from two of them adds 1, and the same station with a
        // suffix on its call is another call here.
        for (const model::Qso* q : today)
            if (text::ascii_iequals(q->call, call) &&
                std::any_of(request.own.begin(), request.own.end(), [&](const model::Reference& mine) {
                    return programs::qso_has_local_reference(*q, mine.program, mine.code);
                }))
                ++in_activation;
        const model::Qso candidate = draft_candidate(draft, store::load_operating(store.connection),
                                                     format_rfc3339_seconds_z(clock.now()), request);
        gain = programs::entry_gain(store, contacts, candidate, credit_of_cache(session, store, cache));
    }

    return {.marks = std::move(marks),
            .programs = std::move(active),
            .gain = std::move(gain),
            .new_ones = std::move(new_ones),
            .activation = programs::activation_progress(list, request.own, today),
            .in_activation = in_activation};
}

SpotReferenceIndex spot_reference_index(std::span<const contact_cache::SharedView> contacts) {
    SpotReferenceIndex index;
    for_current(contacts, [&](const model::Qso& q) {
        std::set<std::pair<std::string, std::string>> taken;
        for (const model::Reference& r : q.references) {
            if (r.side != model::Side::remote) continue;
            std::string code = text::ascii_upper(text::trim(r.code));
            // Within one contact a code counts once per program, however often or in whatever case
            // it is listed. The set is new for each contact, so a second contact adds its program
            // again.
            if (!taken.emplace(code, text::ascii_upper(r.program)).second) continue;
            // The list's length carries the count: a code held by two contacts under one program,
            // and by one of them under another program too, has three entries. The program stays
            // as written because the comparison is left to the lookup.
            index[std::move(code)].push_back(r.program);
        }
    });
    return index;
}

model::Reference spot_probe_reference(const requests::SpotProbeReference& reference) {
    return {reference.program, text::ascii_upper(text::trim(reference.code)), model::Side::remote};
}

model::Qso spot_probe_contact(const requests::SpotProbe& spot, const model::Operating& operating,
                              const std::string& now) {
    model::Qso qso;
    qso.station_callsign = operating.station_callsign;
    qso.call = text::ascii_upper(text::trim(spot.call));
    qso.operator_ = operating.operator_;
    qso.start_utc = now;
    qso.band = model::band_key(spot.band);
    // The sideband is stored as a submode, so a USB spot becomes mode SSB with submode USB. The
    // comparison is exact, and other modes pass through unchanged.
    if (spot.mode == "USB" || spot.mode == "LSB") {
        qso.mode = "SSB";
        qso.submode = spot.mode;
    } else {
        qso.mode = spot.mode;
    }
    qso.frequency_hz = spot.frequency_hz;
    qso.my_gridsquare = operating.my_gridsquare;
    for (const requests::SpotProbeReference& r : spot.references) qso.references.push_back(spot_probe_reference(r));
    // the zones and the entity only: the country name is no input of a program
    cty::cty_fill_fields(qso);
    qso.fields.erase("COUNTRY");
    return qso;
}

SpotReferenceCount spot_reference_count(const requests::SpotProbeReference& reference,
                                        const SpotReferenceIndex& index) {
    std::uint64_t count = 0;
    // The key is normalized just as spot_reference_index does it; a different form here would
    // report 0 for references that were worked.
    if (const auto it = index.find(text::ascii_upper(text::trim(reference.code))); it != index.end())
        count =
            static_cast<std::uint64_t>(std::count_if(it->second.begin(), it->second.end(), [&](const std::string& p) {
                // One code can stand under several programs, so the entries are filtered by the
                // program asked for.
                return contact_cache::same_reference_program(p, reference.program);
            }));
    return {reference.program, reference.code, count};
}

WorkedMap spot_worked_map(std::span<const contact_cache::SharedView> contacts, std::string_view today) {
    WorkedMap worked;
    for_current(contacts, [&](const model::Qso& q) {
        const std::string_view group = model::mode_group_of(q.mode);
        std::string band = model::band_key(q.band);
        // Contacts without a band or a mode group are not stored, so a spot lacking either finds
        // no entry and counts as not worked.
        if (group.empty() || band.empty()) return;
        // The presence of a key means worked at some time, and its value means worked today; a new
        // key starts as false.
        bool& on_today = worked[{text::ascii_upper(text::trim(q.call)), std::move(band), std::string(group)}];
        // Keeps a true value once set, so an older contact visited after one from today does not
        // clear it.
        on_today = on_today || std::string_view(q.start_utc).starts_with(today);
    });
    return worked;
}

SpotMark spot_mark_of(const requests::SpotProbe& spot, std::span<const ProgramVerdict> verdicts,
                      const WorkedMap& worked, const std::map<std::string, std::string>& names,
                      const SpotReferenceIndex& index) {
    SpotMark out;
    for (const requests::SpotProbeReference& r : spot.references) out.marks.push_back(spot_reference_count(r, index));
    // Must build the key as spot_worked_map does, with trimmed upper-case call, band key and mode
    // group, or earlier contacts are missed without any error.
    const auto it = worked.find({text::ascii_upper(text::trim(spot.call)), model::band_key(spot.band),
                                 std::string(model::mode_group_of(spot.mode))});
    out.b4 = it != worked.end();
    out.today = it != worked.end() && it->second;
    out.new_in = programs_with_status(verdicts, names, "new");
    out.wait_in = programs_with_status(verdicts, names, "wait");
    return out;
}

std::vector<SpotMark> spot_marks(session::Session& session, store::Store& store, const requests::SpotMarks& request,
                                 const Clock& clock) {
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    const std::span<const contact_cache::SharedView> contacts(*cache->contacts);
    const WorkedMap worked = spot_worked_map(contacts, format_date(clock.now()));
    const SpotReferenceIndex index = spot_reference_index(contacts);

    // The contacts the spots would make are what award programs judge.
    const model::Operating operating = store::load_operating(store.connection);
    // Read once, so that all probes share the same start time.
    const std::string now = format_rfc3339_seconds_z(clock.now());
    std::vector<model::Qso> probes;
    probes.reserve(request.spots.size());
    for (const requests::SpotProbe& spot : request.spots) probes.push_back(spot_probe_contact(spot, operating, now));
    std::map<std::string, std::string> names;
    for (const programs::Program& p : programs::load_logbook_programs(store))
        names.emplace(p.digest + ":" + p.station_callsign, p.rules.name);
    std::vector<std::vector<ProgramVerdict>> verdicts;
    for (const auto& items :
         programs::candidate_gains(store, contacts, probes, credit_of_cache(session, store, cache))) {
        // A row is added even for a probe without gain items, which keeps row i belonging to spot
        // i.
        auto& row = verdicts.emplace_back();
        for (const programs::GainItem& item : items) row.push_back({item.digest + ":" + item.station, item.gain});
    }

    std::vector<SpotMark> out;
    out.reserve(std::min(request.spots.size(), verdicts.size()));
    // Stops at the shorter of the two lists, so a short answer from the programs yields fewer
    // marks and no read past the end.
    for (std::size_t i = 0; i < std::min(request.spots.size(), verdicts.size()); ++i)
        out.push_back(spot_mark_of(request.spots[i], verdicts[i], worked, names, index));
    return out;
}

}  // namespace korvale::handlers

KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::SpotMark)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::ReferenceMarksReply)
