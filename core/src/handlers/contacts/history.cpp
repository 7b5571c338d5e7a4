#include "handlers/contacts/history.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <ranges>
#include <set>
#include <tuple>
#include <utility>

#include "base/messages.hpp"
#include "base/text.hpp"
#include "confirmation_match/labels.hpp"
#include "contact_cache/contact_cache.hpp"
#include "contact_cache/row_columns.hpp"
#include "cty/callsign_country.hpp"
#include "cty/survey_json.hpp"
#include "handlers/contacts/labels.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/view_queries.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"
#include "model/channel_json.hpp"
#include "model/map_stations.hpp"
#include "model/preset.hpp"
#include "model/qso_json.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {

namespace {

// The same text in both languages.
constexpr Message kInvalidCallsign{"invalid callsign", "invalid callsign"};

constexpr std::size_t kLongestCall = 32;

constexpr std::array<std::string_view, 32> kModes{
    "SSB",    "CW",     "FM",       "AM",   "FT8",   "FT4",    "RTTY",         "PSK",   "JT65",  "JT9", "MFSK",
    "JS8",    "OLIVIA", "CONTESTI", "HELL", "SSTV",  "ATV",    "DIGITALVOICE", "DSTAR", "C4FM",  "DMR", "PKT",
    "MSK144", "FSK441", "Q65",      "WSPR", "ARDOP", "DOMINO", "PAC",          "ROS",   "THROB", "VOI"};

struct Contact {
    Uuid id;
    const model::Qso* qso;
};

// The current contacts at the positions, in their order.
std::vector<Contact> contacts_at(const contact_cache::ContactCache& cache, const std::vector<std::size_t>& positions) {
    std::vector<Contact> out;
    out.reserve(positions.size());
    // The views lie apart in memory: the view and then its current
    // variant of those a few places ahead are asked for early.
    constexpr std::size_t kAhead = 8;
    const auto view_at = [&](std::size_t k) { return (*cache.contacts)[positions[k]].get(); };
    for (std::size_t k = 0; k < positions.size(); ++k) {
        if (k + 2 * kAhead < positions.size()) __builtin_prefetch(view_at(k + 2 * kAhead));
        if (k + kAhead < positions.size())
            if (const model::QsoView* ahead = view_at(k + kAhead); !ahead->variants.empty())
                __builtin_prefetch(ahead->variants.data());
        const model::QsoView& view = *view_at(k);
        if (const model::Qso* qso = model::current_qso(view)) out.push_back({view.id, qso});
    }
    return out;
}

// The labels of the contacts: those the cache read with its views, else
// read for these contacts into the caller's `read`.
const ConfirmationLabels& confirmation_labels_of(const contact_cache::ContactCache& cache, store::Store& store,
                                                 const std::vector<Contact>& contacts, ConfirmationLabels& read) {
    if (cache.labels) return *cache.labels;
    model::UuidSet ids;
    for (const Contact& c : contacts) ids.insert(c.id);
    read = confirmation_match::overlay_qrz_confirmations(store, ids);
    return read;
}


// One more text of a JSON array being written, for texts that need no
// escaping (ids, channel names).
void append_quoted(std::string& out, std::string_view text, bool first) {
    if (!first) out += ',';
    out += '"';
    out.append(text);
    out += '"';
}

// The channels the contact is confirmed through, in channel order, written
// as the reply's array of their names; whether there is any.
bool write_received_channels(std::string& out, const model::Qso& qso, const std::vector<std::string>& labels) {
    static_assert(std::is_sorted(model::kAllChannels.begin(), model::kAllChannels.end()));
    out += '[';
    bool any = false;
    for (const model::Channel c : model::kAllChannels) {
        if (!model::qsl_field_received(c, qso, labels)) continue;
        append_quoted(out, model::channel_name(c), !any);
        any = true;
    }
    out += ']';
    return any;
}

using SlotKey = std::pair<std::string, std::string>;  // band lower-cased, mode group

// A slot's contacts as places in the station's list, newest first.
struct Slot {
    std::vector<std::uint32_t> members;
    std::uint64_t confirmed = 0;
};

struct CountrySlot {
    std::uint64_t count = 0;
    std::uint64_t confirmed = 0;
};

// The country's contacts at the positions counted under (band
// lower-cased, mode group), read from the contacts and the labels of the
// cache, else of the store.
std::map<SlotKey, CountrySlot> country_slots(const contact_cache::ContactCache& cache, store::Store& store,
                                             const std::vector<std::size_t>& positions) {
    const std::vector<Contact> of_country = contacts_at(cache, positions);
    ConfirmationLabels country_read;
    const ConfirmationLabels& country_labels = confirmation_labels_of(cache, store, of_country, country_read);
    // Counted by the band as written, folded into its lower-case slot once.
    std::map<std::pair<std::string_view, std::string_view>, CountrySlot> counted;
    // Texts in the making are not waited for: the contacts say the same.
    const auto texts =
        cache.labels && of_country.size() == positions.size() ? contact_cache::texts_if_made(cache) : nullptr;
    for (std::size_t i = 0; i < of_country.size(); ++i) {
        const Contact& c = of_country[i];
        const contact_cache::ViewText* kept = contact_cache::text_at(texts.get(), positions[i]);
        CountrySlot& slot = counted[{c.qso->band, model::mode_group_of(c.qso->mode)}];
        ++slot.count;
        if (kept ? kept->confirmed : contact_cache::confirmed_through_any(*c.qso, labels_of(country_labels, c.id)))
            ++slot.confirmed;
    }
    std::map<SlotKey, CountrySlot> out;
    for (const auto& [key, slot] : counted) {
        CountrySlot& folded = out[{model::band_key(key.first), std::string(key.second)}];
        folded.count += slot.count;
        folded.confirmed += slot.confirmed;
    }
    return out;
}

// The same from the row columns of the record, whose confirmation flag was
// worked out with the record's labels: counted by band and mode code once
// per record, and folded into the slots.
std::map<SlotKey, CountrySlot> country_slots(const contact_cache::ContactCache& cache,
                                             const contact_cache::RowColumns& columns, std::uint32_t entity) {
    const auto counted = contact_cache::entity_slot_counts(columns, entity, [&] {
        return contact_cache::positions_of_entity(cache, entity, contact_cache::WhileBuilding::read_without);
    });
    std::map<SlotKey, CountrySlot> out;
    for (const contact_cache::SlotCount& slot : *counted) {
        CountrySlot& folded = out[{model::band_key(columns.bands.text(slot.band)),
                                   std::string(model::mode_group_of(columns.modes.text(slot.mode)))}];
        folded.count += slot.count;
        folded.confirmed += slot.confirmed;
    }
    return out;
}

// From when to before when a contest's contacts count as duplicates.
struct Window {
    std::string from;
    std::string until;
};

std::optional<std::string> active_activity(store::Store& store) {
    const auto activity =
        store::load_meta<std::optional<model::Activity>>(store.connection, store::meta_key::active_activity);
    if (!activity || !*activity) return std::nullopt;
    return (*activity)->id.to_string();
}

bool contest_duplicate(const model::Qso& qso, std::string_view call, std::string_view band, std::string_view group,
                       std::string_view qso_group, std::string_view contest, const Window& window) {
    const auto contest_id = qso.fields.find("CONTEST_ID");
    return text::ascii_iequals(qso.call, call) && model::same_band(qso.band, band) && qso_group == group &&
           contest_id != qso.fields.end() && text::ascii_iequals(contest_id->second, contest) &&
           qso.start_utc >= window.from && qso.start_utc < window.until;
}

template <class Row>
std::vector<Row> counter_rows(const std::map<std::string, DayCount>& rows) {
    std::vector<Row> out;
    out.reserve(rows.size());
    for (const auto& [name, counter] : rows) out.push_back({name, counter.total, counter.today});
    return out;
}

}  // namespace

VocabularyReply vocabulary() {
    VocabularyReply out;
    for (const model::Band& band : model::BandTable) {
        out.bands.push_back(band);
        if (model::default_sideband("SSB", band.name) == "LSB") out.lower_sideband_bands.emplace_back(band.name);
    }
    for (std::string_view mode : kModes) {
        out.modes.emplace_back(mode);
        const auto list = model::submodes_of(mode);
        if (list.empty()) continue;
        out.submodes.emplace(std::string(mode), std::vector<std::string>(list.begin(), list.end()));
    }
    return out;
}

ContactHistoryReply contact_history(session::Session& session, store::Store& store,
                                    const requests::ContactHistory& request, const Clock& clock) {
    const std::string call = text::ascii_upper(text::trim(request.call));
    if (call.size() > kLongestCall) throw Error(tr(kInvalidCallsign));
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);

    const std::string base = model::base_callsign(call);
    // The positions are exactly those whose call has this base, newest
    // first.
    // Asked at every pause in typing, from the log's first moments on: the
    // indexes of a freshly read log are not waited for.
    constexpr auto meanwhile = contact_cache::WhileBuilding::read_without;
    const std::vector<Contact> station = contacts_at(*cache, contact_cache::positions_of_base(*cache, base, meanwhile));
    ConfirmationLabels station_read;
    const ConfirmationLabels& labels = confirmation_labels_of(*cache, store, station, station_read);

    const std::string_view group = model::mode_group_of(request.mode);
    const std::string today = format_date(clock.now());
    const std::optional<std::string> activity = active_activity(store);
    const std::string_view contest = text::trim(request.contest);
    std::optional<Window> window;
    if (!contest.empty()) window = Window{today + "T00:00:00Z", today + "T23:59:59Z"};
    const std::string_view band = text::trim(request.band);
    const bool counts_duplicates = !band.empty() && !group.empty();

    // One walk over the station's contacts, newest first, writes each as
    // the text the reply carries, with its id and channels (neither needs
    // escaping), counts it under its slot by the band as written (folded
    // into its lower-case slot once) and as a duplicate: a busy station's
    // thousands of contacts, lying apart in memory, are each reached once
    // and make no text or list of their own.
    std::vector<std::array<char, 36>> id_texts(station.size());
    std::string contacts_text, ids_text = "[", channels_text = "[";
    ids_text.reserve(station.size() * 39 + 2);
    channels_text.reserve(station.size() * 4 + 2);
    std::map<std::pair<std::string_view, std::string_view>, Slot> counted;
    std::uint64_t b4 = 0, on_today = 0;
    // What the walk does beside writing the contact at i.
    const auto take = [&](std::size_t i) {
        const Contact& c = station[i];
        const model::Qso& qso = *c.qso;
        const std::string_view qso_group = model::mode_group_of(qso.mode);
        id_texts[i] = c.id.text();
        append_quoted(ids_text, std::string_view(id_texts[i].data(), id_texts[i].size()), i == 0);
        if (i > 0) channels_text += ',';
        const bool confirmed = write_received_channels(channels_text, qso, labels_of(labels, c.id));
        Slot& slot = counted[{qso.band, qso_group}];
        slot.members.push_back(static_cast<std::uint32_t>(i));
        if (confirmed) ++slot.confirmed;
        if (!counts_duplicates) return;
        if (window) {
            if (contest_duplicate(qso, call, band, group, qso_group, contest, *window)) ++b4;
            return;
        }
        // A contact of the same day and activity is first one of the same call, band and mode group.
        if (!logbooks::same_trimmed_call_and_group(qso, qso_group, call, band, group)) return;
        ++b4;
        if (logbooks::on_day_and_activity(qso, today, activity)) ++on_today;
    };
    // The record, then its lists, then their texts of those a few places
    // ahead are asked for early.
    constexpr std::size_t kAhead = 4;
    json::write_sorted_array(contacts_text, std::views::iota(std::size_t{0}, station.size()),
                             [&](std::size_t i) -> const model::Qso& {
                                 const std::size_t n = station.size();
                                 if (i + 3 * kAhead < n)
                                     model::prefetch_qso(*station[i + 3 * kAhead].qso, model::QsoPart::record);
                                 if (i + 2 * kAhead < n)
                                     model::prefetch_qso(*station[i + 2 * kAhead].qso, model::QsoPart::lists);
                                 if (i + kAhead < n)
                                     model::prefetch_qso(*station[i + kAhead].qso, model::QsoPart::texts);
                                 take(i);
                                 return *station[i].qso;
                             });
    ids_text += ']', channels_text += ']';
    std::string last_text;
    if (!station.empty()) json::write_sorted(last_text, *station.front().qso);
    std::map<SlotKey, Slot> slots;
    for (auto& [key, slot] : counted) {
        Slot& folded = slots[{model::band_key(key.first), std::string(key.second)}];
        const bool merged = !folded.members.empty();
        folded.members.insert(folded.members.end(), slot.members.begin(), slot.members.end());
        if (merged) std::sort(folded.members.begin(), folded.members.end());
        folded.confirmed += slot.confirmed;
    }

    const auto entity = cty::cty_entity_for_call(call);
    std::map<SlotKey, CountrySlot> country;
    if (entity) {
        // The row columns hold each contact's band and mode as codes and
        // whether it is confirmed through the record's labels, so a busy
        // country's tens of thousands of contacts are counted without
        // reading them.
        const auto columns = cache->labels ? contact_cache::row_columns_of(*cache, meanwhile) : nullptr;
        if (columns)
            country = country_slots(*cache, *columns, entity->dxcc);
        else
            country = country_slots(*cache, store, contact_cache::positions_of_entity(*cache, entity->dxcc, meanwhile));
    }

    std::vector<HistorySlot> slot_rows;
    slot_rows.reserve(slots.size());
    for (auto& [key, slot] : slots) {
        const auto same = country.find(key);
        const CountrySlot of_country = same == country.end() ? CountrySlot{} : same->second;
        std::string slot_ids = "[";
        slot_ids.reserve(slot.members.size() * 39 + 2);
        for (std::size_t k = 0; k < slot.members.size(); ++k) {
            const auto& id = id_texts[slot.members[k]];
            append_quoted(slot_ids, std::string_view(id.data(), id.size()), k == 0);
        }
        slot_ids += ']';
        slot_rows.push_back({key.first, key.second, json::Written<std::vector<Uuid>>::of_sorted(std::move(slot_ids)),
                             slot.confirmed, of_country.count, of_country.confirmed});
    }
    std::vector<HistoryCountrySlot> country_rows;
    country_rows.reserve(country.size());
    for (const auto& [key, slot] : country) country_rows.push_back({key.first, key.second, slot.count, slot.confirmed});

    const auto number = [](unsigned n) { return std::optional(std::to_string(n)); };
    return {
        .b4 = b4,
        .today = on_today,
        .dxcc = entity ? number(entity->dxcc) : std::nullopt,
        // The zones of the prefix's country, which a save fills into a
        // contact that names none: the entry shows them before it is saved.
        .cq_zone = entity ? number(entity->cq_zone) : std::nullopt,
        .itu_zone = entity ? number(entity->itu_zone) : std::nullopt,
        .count = station.size(),
        .last =
            station.empty() ? std::nullopt : std::optional(json::Written<model::Qso>::of_sorted(std::move(last_text))),
        .contacts = json::Written<std::vector<model::Qso>>::of_sorted(std::move(contacts_text)),
        .ids = json::Written<std::vector<Uuid>>::of_sorted(std::move(ids_text)),
        .channels = json::Written<std::vector<std::vector<std::string>>>::of_sorted(std::move(channels_text)),
        .group = std::string(group),
        .slots = std::move(slot_rows),
        .country = std::move(country_rows),
        .place =
            entity ? std::optional(CountryPlace{entity->latitude / 100.0, entity->longitude / 100.0}) : std::nullopt,
    };
}

LogStatsReply log_stats(session::Session& session, store::Store& store, const Clock& clock) {
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    const std::string today = format_date(clock.now());
    DayCount all;
    std::map<std::string, DayCount> bands, modes;
    for (const contact_cache::SharedView& view : *cache->contacts) {
        const model::Qso* qso = model::current_qso(*view);
        if (!qso) continue;
        const bool on_today = std::string_view(qso->start_utc).starts_with(today);
        for (DayCount* c : {&all, &bands[model::band_key(qso->band)], &modes[text::to_upper(qso->mode)]}) {
            ++c->total;
            if (on_today) ++c->today;
        }
    }
    return {all.total, all.today, counter_rows<BandCount>(bands), counter_rows<statistics::StatisticsMode>(modes)};
}

cty::CallsignSurvey handle_callsign_survey(session::Session& session, store::Store& store) {
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    return cty::survey_shared_contacts(*cache->contacts).survey;
}

cty::FillReply fill_from_callsigns(session::Session& session, store::Store& store,
                                   session::ProgressThrottle& progress) {
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    cty::SurveyResult result = cty::survey_shared_contacts(*cache->contacts);
    if (result.corrections.empty()) return {};
    // Written in id order, as a read of the views table by id gives them:
    // the record keeps its views in the order read, with those added since
    // at the end.
    std::sort(result.corrections.begin(), result.corrections.end(),
              [](const cty::SurveyCorrection& a, const cty::SurveyCorrection& b) { return a.id < b.id; });
    std::vector<logbooks::Correction> batch;
    batch.reserve(result.corrections.size());
    for (cty::SurveyCorrection& c : result.corrections)
        batch.push_back({c.id, std::move(c.heads), cty::correction_change(c)});
    const auto written = logbooks::correct_qsos_batch(store, std::move(batch), session::progress_fn(progress));
    return {written};
}

}  // namespace korvale::handlers

KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::VocabularyReply)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::LogStatsReply)
KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::ContactHistoryReply)
