/*
 * Defines the request kinds that move log data through files, each as a struct of members with its
 * facts and, where it has members, a json_record that says which may be left out.
 * AreaList<Area::files> gathers them for the desktop request. The facts steer what happens around
 * the handler: whether the front end hears of a change, and whether the freed heap goes back to
 * the system afterwards. No kind here may be sent by a field device.
 */
#pragma once
// Log files in and out: ADIF and Cabrillo, contest sessions, and prepared or
// published exports.
// The request forms of this area; requests/request.hpp gathers the areas
// and numbers the kinds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "cabrillo/json.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/arguments.hpp"
#include "requests/held.hpp"
#include "requests/kind_facts.hpp"

namespace korvale::requests {

// Reading this request checks only that `source` and `selection` are each an object or an array. A
// wrong member inside either one passes here and comes to light in the handler's own reader.
struct PrepareExport {
    static constexpr KindFacts facts{"prepare_export", Area::files, Changes::logbook};
    HeldRuleSource source;
    std::string recipe;
    HeldExportSelection selection;
    bool operator==(const PrepareExport&) const = default;
};
constexpr auto json_record(json::type_t<PrepareExport>) {
    return json::struct_variant<PrepareExport>("Request::PrepareExport", json::field("source", &PrepareExport::source),
                                               json::field("recipe", &PrepareExport::recipe),
                                               json::field("selection", &PrepareExport::selection));
}

struct PublishExport {
    static constexpr KindFacts facts{"publish_export", Area::files, Changes::logbook};
    // Required by the table, so the value-initialized Uuid is seen only in a PublishExport built
    // in code.
    Uuid preview{};
    std::string directory;
    bool operator==(const PublishExport&) const = default;
};
constexpr auto json_record(json::type_t<PublishExport>) {
    return json::struct_variant<PublishExport>("Request::PublishExport",
                                               json::field("preview", &PublishExport::preview),
                                               json::field("directory", &PublishExport::directory));
}

struct ImportAdif {
    // The change notice depends on the request itself: with dry_run true the kind counts as
    // read-only, with false as a change to the logbook. The member's name and meaning therefore
    // have to stay in step with Changes::unless_dry_run.
    static constexpr KindFacts facts{"import_adif", Area::files, Changes::unless_dry_run, FieldDevice::refused,
                                     Heap::large};
    std::string path;
    std::string station_callsign;
    // Left out of the request, this stays false, so a sender that wants a trial run has to ask for
    // it.
    bool dry_run = false;
    std::string encoding;
    std::optional<Uuid> activity;
    bool operator==(const ImportAdif&) const = default;
};
constexpr auto json_record(json::type_t<ImportAdif>) {
    return json::struct_variant<ImportAdif>("Request::ImportAdif", json::field("path", &ImportAdif::path),
                                            json::defaulted("station_callsign", &ImportAdif::station_callsign),
                                            json::defaulted("dry_run", &ImportAdif::dry_run),
                                            json::defaulted("encoding", &ImportAdif::encoding),
                                            json::defaulted("activity", &ImportAdif::activity));
}

// Only `path` is required. A request with nothing else arrives with empty ids and a default
// LogFilter, which the handler has to accept as a valid form.
struct ExportAdif {
    static constexpr KindFacts facts{"export_adif", Area::files, Changes::logbook, FieldDevice::refused, Heap::large};
    std::string path;
    std::vector<Uuid> ids;
    LogFilter filter;
    bool operator==(const ExportAdif&) const = default;
};
constexpr auto json_record(json::type_t<ExportAdif>) {
    return json::struct_variant<ExportAdif>("Request::ExportAdif", json::field("path", &ExportAdif::path),
                                            json::defaulted("ids", &ExportAdif::ids),
                                            json::defaulted("filter", &ExportAdif::filter));
}

// Carries nothing, yet is marked Heap::large: that fact is about the structures built while
// handling the kind, not about the size of the request.
struct ContestSessions {
    static constexpr KindFacts facts{"contest_sessions", Area::files, Changes::nothing, FieldDevice::refused,
                                     Heap::large};
    bool operator==(const ContestSessions&) const = default;
};

struct Cabrillo {
    // Changes::nothing holds with or without a `path`: the front end is not told of a logbook
    // change in either case, unlike export_adif.
    static constexpr KindFacts facts{"cabrillo", Area::files, Changes::nothing, FieldDevice::refused, Heap::large};
    std::string contest;
    std::string start;
    cabrillo::CabrilloOptions options;
    // Without a value when the request gives no path, which a handler can tell apart from an empty
    // string.
    std::optional<std::string> path;
    bool operator==(const Cabrillo&) const = default;
};
constexpr auto json_record(json::type_t<Cabrillo>) {
    return json::struct_variant<Cabrillo>(
        "Request::Cabrillo", json::field("contest", &Cabrillo::contest), json::field("start", &Cabrillo::start),
        json::defaulted("options", &Cabrillo::options), json::defaulted("path", &Cabrillo::path));
}

struct AdifFileName {
    static constexpr KindFacts facts{"adif_file_name", Area::files, Changes::logbook};
    // Optional so that no count differs from a count of 0; test has_value() before using the
    // number.
    std::optional<std::uint64_t> count;
    bool operator==(const AdifFileName&) const = default;
};
constexpr auto json_record(json::type_t<AdifFileName>) {
    return json::struct_variant<AdifFileName>("Request::AdifFileName",
                                              json::defaulted("count", &AdifFileName::count).expect("usize"));
}

// The kinds of this area, each listed once here and once in the table of
// kinds (requests/request.hpp).
template <>
struct AreaList<Area::files> {
    using type =
        KindList<PrepareExport, PublishExport, ImportAdif, ExportAdif, ContestSessions, Cabrillo, AdifFileName>;
};

}  // namespace korvale::requests
