/*
 * Gives each contact request a plain data struct that holds its arguments and nothing that carries
 * it out. The static `facts` state the kind's name, its area and whether it changes the logbook,
 * so these can be known without an instance; json_record, found through the json::type_t argument,
 * maps the members to JSON. Kinds without members have no json_record. A member read with
 * json::field must be present, whatever initialiser the struct gives it, while a defaulted one may
 * be absent. The AreaList at the end gathers the kinds, so a new struct has to be added there too.
 */
#pragma once
// The contacts: logging, editing, the trash, the list and its map, history,
// marks, selections, notes and statistics.
// The request forms of this area; requests/request.hpp gathers the areas
// and numbers the kinds.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "model/entry_json.hpp"
#include "model/operating_json.hpp"
#include "model/preset.hpp"
#include "model/qso_json.hpp"
#include "requests/arguments.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::requests {

// Names contacts by id alone. Unlike Save, Delete and Purge it carries no expected heads, so the
// request does not say in which state the sender saw them.
struct RestoreContacts {
    static constexpr KindFacts facts{"restore_contacts", Area::contacts, Changes::logbook};
    std::vector<Uuid> ids;
    bool operator==(const RestoreContacts&) const = default;
};
constexpr auto json_record(json::type_t<RestoreContacts>) {
    return json::struct_variant<RestoreContacts>("Request::RestoreContacts", json::field("ids", &RestoreContacts::ids));
}

struct PurgeContacts {
    static constexpr KindFacts facts{"purge_contacts", Area::contacts, Changes::logbook};
    std::vector<Uuid> ids;
    bool operator==(const PurgeContacts&) const = default;
};
constexpr auto json_record(json::type_t<PurgeContacts>) {
    return json::struct_variant<PurgeContacts>("Request::PurgeContacts", json::field("ids", &PurgeContacts::ids));
}

struct Save {
    static constexpr KindFacts facts{"save", Area::contacts, Changes::logbook};
    // nullopt when the request names no contact; the other three members are required.
    std::optional<Uuid> id;
    model::Qso qso;
    std::vector<std::string> expected_heads;
    // The initialiser serves code that builds the struct directly; JSON has to state `restore`,
    // even when it is false.
    bool restore = false;
    bool operator==(const Save&) const = default;
};
constexpr auto json_record(json::type_t<Save>) {
    return json::struct_variant<Save>("Request::Save", json::optional("id", &Save::id), json::field("qso", &Save::qso),
                                      json::field("expected_heads", &Save::expected_heads),
                                      json::field("restore", &Save::restore));
}

// One contact with the heads the sender expects it to have. TrashContacts works on a whole
// selection and carries no heads.
struct Delete {
    static constexpr KindFacts facts{"delete", Area::contacts, Changes::logbook};
    Uuid id{};
    std::vector<std::string> expected_heads;
    bool operator==(const Delete&) const = default;
};
constexpr auto json_record(json::type_t<Delete>) {
    return json::struct_variant<Delete>("Request::Delete", json::field("id", &Delete::id),
                                        json::field("expected_heads", &Delete::expected_heads));
}

struct Purge {
    static constexpr KindFacts facts{"purge", Area::contacts, Changes::logbook};
    Uuid id{};
    std::vector<std::string> expected_heads;
    bool operator==(const Purge&) const = default;
};
constexpr auto json_record(json::type_t<Purge>) {
    return json::struct_variant<Purge>("Request::Purge", json::field("id", &Purge::id),
                                       json::field("expected_heads", &Purge::expected_heads));
}

struct EmptyTrash {
    static constexpr KindFacts facts{"empty_trash", Area::contacts, Changes::logbook};
    bool operator==(const EmptyTrash&) const = default;
};

struct History {
    static constexpr KindFacts facts{"history", Area::contacts, Changes::nothing};
    Uuid id{};
    bool operator==(const History&) const = default;
};
constexpr auto json_record(json::type_t<History>) {
    return json::struct_variant<History>("Request::History", json::field("id", &History::id));
}

// The one kind here marked FieldDevice::may_send. MapRows and Statistics write `refused`, and the
// rest leave that argument to its default.
struct Vocabulary {
    static constexpr KindFacts facts{"vocabulary", Area::contacts, Changes::nothing, FieldDevice::may_send};
    bool operator==(const Vocabulary&) const = default;
};

// Only `call` is required. When it is sent alone, band, mode and contest are empty strings, so a
// member left out cannot be told from one sent empty.
struct ContactHistory {
    static constexpr KindFacts facts{"contact_history", Area::contacts, Changes::nothing};
    std::string call;
    std::string band;
    std::string mode;
    std::string contest;
    bool operator==(const ContactHistory&) const = default;
};
constexpr auto json_record(json::type_t<ContactHistory>) {
    return json::struct_variant<ContactHistory>("Request::ContactHistory", json::field("call", &ContactHistory::call),
                                                json::defaulted("band", &ContactHistory::band),
                                                json::defaulted("mode", &ContactHistory::mode),
                                                json::defaulted("contest", &ContactHistory::contest));
}

struct LogStats {
    static constexpr KindFacts facts{"log_stats", Area::contacts, Changes::nothing};
    bool operator==(const LogStats&) const = default;
};

// Both lists must be present, though either may be empty; without `draft` the optional stays
// nullopt, which differs from a draft whose texts are all empty.
struct ReferenceMarks {
    static constexpr KindFacts facts{"reference_marks", Area::contacts, Changes::nothing};
    std::vector<model::Reference> references;
    std::vector<model::Reference> own;
    std::optional<MarkDraft> draft;
    bool operator==(const ReferenceMarks&) const = default;
};
constexpr auto json_record(json::type_t<ReferenceMarks>) {
    return json::struct_variant<ReferenceMarks>(
        "Request::ReferenceMarks", json::field("references", &ReferenceMarks::references),
        json::field("own", &ReferenceMarks::own), json::defaulted("draft", &ReferenceMarks::draft));
}

struct SpotMarks {
    static constexpr KindFacts facts{"spot_marks", Area::contacts, Changes::nothing};
    std::vector<SpotProbe> spots;
    bool operator==(const SpotMarks&) const = default;
};
constexpr auto json_record(json::type_t<SpotMarks>) {
    return json::struct_variant<SpotMarks>("Request::SpotMarks", json::field("spots", &SpotMarks::spots));
}

struct MapRows {
    // `refused` is spelled out because the arguments go by position: Heap comes fifth and cannot
    // be given without the fourth.
    static constexpr KindFacts facts{"map_rows", Area::contacts, Changes::nothing, FieldDevice::refused, Heap::large};
    LogFilter filter;
    bool operator==(const MapRows&) const = default;
};
constexpr auto json_record(json::type_t<MapRows>) {
    return json::struct_variant<MapRows>("Request::MapRows", json::defaulted("filter", &MapRows::filter));
}

// The station a contact was entered on, for a contact that waited: it is
// saved with these settings and this work profile, whatever the station
// holds by the time it goes.
struct EnteredStation {
    model::Operating operating;
    std::optional<model::Activity> activity;
    bool operator==(const EnteredStation&) const = default;
};
// A part of LogEntry and not a request: it has no facts, is described with json::record and stays
// out of the AreaList. `operating` is required; an absent `activity` reads as nullopt.
constexpr auto json_record(json::type_t<EnteredStation>) {
    return json::record<EnteredStation>("EnteredStation", json::field("operating", &EnteredStation::operating),
                                        json::defaulted("activity", &EnteredStation::activity));
}

// The sender chooses the id: unlike in Save it is required. A request with only `id` and `entry`
// is complete and leaves both optionals nullopt and radio_split false.
struct LogEntry {
    static constexpr KindFacts facts{"log_entry", Area::contacts, Changes::logbook};
    Uuid id{};
    model::Entry entry;
    // nullopt states no expectation, which is not the same as expecting settings that hold only
    // default values.
    std::optional<model::Operating> expected_operating;
    std::optional<EnteredStation> station;
    // The radio still stands where it stood at the Enter: its split may be
    // read into a contact whose start is given.
    bool radio_split = false;
    bool operator==(const LogEntry&) const = default;
};
constexpr auto json_record(json::type_t<LogEntry>) {
    return json::struct_variant<LogEntry>(
        "Request::LogEntry", json::field("id", &LogEntry::id), json::field("entry", &LogEntry::entry),
        json::defaulted("expected_operating", &LogEntry::expected_operating),
        json::defaulted("station", &LogEntry::station), json::defaulted("radio_split", &LogEntry::radio_split));
}

// Whether this changes the logbook depends on the instance, not the kind, so code that goes by
// `facts` must also look at dry_run. Left out, dry_run is false and the request counts as a
// change.
struct MarkConfirmation {
    static constexpr KindFacts facts{"mark_confirmation", Area::contacts, Changes::unless_dry_run};
    ContactSelection selection;
    // One date and one route serve all the channels listed, so cards received on different days
    // need separate requests.
    std::vector<MarkChannel> channels;
    std::string date;
    std::optional<QslRoute> via;
    bool dry_run = false;
    bool operator==(const MarkConfirmation&) const = default;
};
constexpr auto json_record(json::type_t<MarkConfirmation>) {
    return json::struct_variant<MarkConfirmation>(
        "Request::MarkConfirmation", json::field("selection", &MarkConfirmation::selection),
        json::field("channels", &MarkConfirmation::channels), json::field("date", &MarkConfirmation::date),
        json::defaulted("via", &MarkConfirmation::via), json::defaulted("dry_run", &MarkConfirmation::dry_run));
}

struct AssignActivity {
    static constexpr KindFacts facts{"assign_activity", Area::contacts, Changes::unless_dry_run};
    ContactSelection selection;
    // nullopt when no activity is named. The selection itself cannot be left out, so forgetting it
    // is an error and never means every contact.
    std::optional<Uuid> activity;
    bool dry_run = false;
    bool operator==(const AssignActivity&) const = default;
};
constexpr auto json_record(json::type_t<AssignActivity>) {
    return json::struct_variant<AssignActivity>(
        "Request::AssignActivity", json::field("selection", &AssignActivity::selection),
        json::optional("activity", &AssignActivity::activity), json::defaulted("dry_run", &AssignActivity::dry_run));
}

// Of the three kinds that take a ContactSelection this is the one without dry_run, so its facts
// say Changes::logbook outright.
struct TrashContacts {
    static constexpr KindFacts facts{"trash_contacts", Area::contacts, Changes::logbook};
    ContactSelection selection;
    bool operator==(const TrashContacts&) const = default;
};
constexpr auto json_record(json::type_t<TrashContacts>) {
    return json::struct_variant<TrashContacts>("Request::TrashContacts",
                                               json::field("selection", &TrashContacts::selection));
}

struct CallsignSurvey {
    static constexpr KindFacts facts{"callsign_survey", Area::contacts, Changes::nothing};
    bool operator==(const CallsignSurvey&) const = default;
};

// Carries no arguments, so a request cannot narrow which contacts are touched; CallsignSurvey
// beside it is marked as changing nothing.
struct FillFromCallsigns {
    static constexpr KindFacts facts{"fill_from_callsigns", Area::contacts, Changes::logbook};
    bool operator==(const FillFromCallsigns&) const = default;
};

// Only page, sort and limit are required. {"page": "active", "sort": "time", "limit": 50} reads as
// offset 0, ascending, every flag false and every other text and list empty.
struct Rows {
    static constexpr KindFacts facts{"rows", Area::contacts, Changes::nothing};
    // Value-initialised to the first enumerator, `active`, as sort is to `time`; JSON still has to
    // give both.
    RowsPage page{};
    std::string query;
    RowsSort sort{};
    bool descending = false;
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
    bool only_new = false;
    // Two separate flags, not one and its negation: both may be false, as they are by default, and
    // both may be sent true.
    bool unconfirmed = false;
    bool confirmed = false;
    std::vector<std::string> bands;
    std::vector<std::string> modes;
    std::vector<std::string> activities;
    std::string grid;
    std::vector<Uuid> ids;
    std::string day;
    bool operator==(const Rows&) const = default;
};
constexpr auto json_record(json::type_t<Rows>) {
    return json::struct_variant<Rows>(
        "Request::Rows", json::field("page", &Rows::page), json::defaulted("query", &Rows::query),
        json::field("sort", &Rows::sort), json::defaulted("descending", &Rows::descending),
        json::defaulted("offset", &Rows::offset).expect("usize"), json::field("limit", &Rows::limit).expect("usize"),
        json::defaulted("only_new", &Rows::only_new), json::defaulted("unconfirmed", &Rows::unconfirmed),
        json::defaulted("confirmed", &Rows::confirmed), json::defaulted("bands", &Rows::bands),
        json::defaulted("modes", &Rows::modes), json::defaulted("activities", &Rows::activities),
        json::defaulted("grid", &Rows::grid), json::defaulted("ids", &Rows::ids), json::defaulted("day", &Rows::day));
}

// An absent filter reads as a default LogFilter, the same as in MapRows, so a request without
// members is complete.
struct Statistics {
    static constexpr KindFacts facts{"statistics", Area::contacts, Changes::nothing, FieldDevice::refused, Heap::large};
    LogFilter filter;
    bool operator==(const Statistics&) const = default;
};
constexpr auto json_record(json::type_t<Statistics>) {
    return json::struct_variant<Statistics>("Request::Statistics", json::defaulted("filter", &Statistics::filter));
}

// The kinds of this area, each listed once here and once in the table of
// kinds (requests/request.hpp).
template <>
struct AreaList<Area::contacts> {
    using type = KindList<RestoreContacts, PurgeContacts, Save, Delete, Purge, EmptyTrash, History, Vocabulary,
                          ContactHistory, LogStats, ReferenceMarks, SpotMarks, MapRows, LogEntry, MarkConfirmation,
                          AssignActivity, TrashContacts, CallsignSurvey, FillFromCallsigns, Rows, Statistics>;
};

}  // namespace korvale::requests
