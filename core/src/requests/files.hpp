#pragma once
// Files in and out: ADIF and Cabrillo, QSL cards and folders, claims and
// prepared or published exports.
// The request forms of this area and their variant; requests/request.hpp
// gathers the areas and numbers the kinds (the numbers below).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/ids.hpp"
#include "cabrillo/json.hpp"
#include "json/json.hpp"
#include "json/variant.hpp"
#include "requests/arguments.hpp"
#include "requests/held.hpp"

namespace korvale::requests {

// 25 export_qsl
struct ExportQsl {
    std::vector<Uuid> ids;
    std::filesystem::path path;
    bool operator==(const ExportQsl&) const = default;
};
constexpr auto json_record(json::type_t<ExportQsl>) {
    return json::struct_variant<ExportQsl>("Request::ExportQsl", json::field("ids", &ExportQsl::ids),
                                           json::field("path", &ExportQsl::path));
}

// 26 qsl_file_name
struct QslFileName {
    std::vector<Uuid> ids;
    bool operator==(const QslFileName&) const = default;
};
constexpr auto json_record(json::type_t<QslFileName>) {
    return json::struct_variant<QslFileName>("Request::QslFileName", json::field("ids", &QslFileName::ids));
}

// 27 export_qsl_folder
struct ExportQslFolder {
    std::vector<Uuid> ids;
    std::filesystem::path directory;
    bool operator==(const ExportQslFolder&) const = default;
};
constexpr auto json_record(json::type_t<ExportQslFolder>) {
    return json::struct_variant<ExportQslFolder>("Request::ExportQslFolder", json::field("ids", &ExportQslFolder::ids),
                                                 json::field("directory", &ExportQslFolder::directory));
}

// 30 preview_qsl
struct PreviewQsl {
    std::string text;
    bool operator==(const PreviewQsl&) const = default;
};
constexpr auto json_record(json::type_t<PreviewQsl>) {
    return json::struct_variant<PreviewQsl>("Request::PreviewQsl", json::field("text", &PreviewQsl::text));
}

// 31 accept_qsl
struct AcceptQsl {
    std::string text;
    std::vector<QslSelection> selected;
    bool recognize = false;
    bool operator==(const AcceptQsl&) const = default;
};
constexpr auto json_record(json::type_t<AcceptQsl>) {
    return json::struct_variant<AcceptQsl>("Request::AcceptQsl", json::field("text", &AcceptQsl::text),
                                           json::field("selected", &AcceptQsl::selected),
                                           json::field("recognize", &AcceptQsl::recognize));
}

// 88 issue_claim
struct IssueClaim {
    Uuid qso{};
    std::optional<std::string> grid;
    bool operator==(const IssueClaim&) const = default;
};
constexpr auto json_record(json::type_t<IssueClaim>) {
    return json::struct_variant<IssueClaim>("Request::IssueClaim", json::field("qso", &IssueClaim::qso),
                                            json::defaulted("grid", &IssueClaim::grid));
}

// 89 export_claim
struct ExportClaim {
    Uuid claim{};
    bool operator==(const ExportClaim&) const = default;
};
constexpr auto json_record(json::type_t<ExportClaim>) {
    return json::struct_variant<ExportClaim>("Request::ExportClaim", json::field("claim", &ExportClaim::claim));
}

// 90 import_claim
struct ImportClaim {
    std::string envelope;
    bool operator==(const ImportClaim&) const = default;
};
constexpr auto json_record(json::type_t<ImportClaim>) {
    return json::struct_variant<ImportClaim>("Request::ImportClaim", json::field("envelope", &ImportClaim::envelope));
}

// 91 confirm_match
struct ConfirmMatch {
    Uuid claim{};
    std::string peer_claim;
    HeldDivergence accepted;
    bool operator==(const ConfirmMatch&) const = default;
};
constexpr auto json_record(json::type_t<ConfirmMatch>) {
    return json::struct_variant<ConfirmMatch>("Request::ConfirmMatch", json::field("claim", &ConfirmMatch::claim),
                                              json::field("peer_claim", &ConfirmMatch::peer_claim),
                                              json::defaulted("accepted", &ConfirmMatch::accepted));
}

// 97 prepare_export
struct PrepareExport {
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

// 115 publish_export
struct PublishExport {
    Uuid preview{};
    std::string directory;
    bool operator==(const PublishExport&) const = default;
};
constexpr auto json_record(json::type_t<PublishExport>) {
    return json::struct_variant<PublishExport>("Request::PublishExport",
                                               json::field("preview", &PublishExport::preview),
                                               json::field("directory", &PublishExport::directory));
}

// 118 import_adif
struct ImportAdif {
    std::string path;
    std::string station_callsign;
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

// 124 export_adif
struct ExportAdif {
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

// 125 contest_sessions
struct ContestSessions {
    bool operator==(const ContestSessions&) const = default;
};

// 126 cabrillo
struct Cabrillo {
    std::string contest;
    std::string start;
    cabrillo::CabrilloOptions options;
    std::optional<std::string> path;
    bool operator==(const Cabrillo&) const = default;
};
constexpr auto json_record(json::type_t<Cabrillo>) {
    return json::struct_variant<Cabrillo>(
        "Request::Cabrillo", json::field("contest", &Cabrillo::contest), json::field("start", &Cabrillo::start),
        json::defaulted("options", &Cabrillo::options), json::defaulted("path", &Cabrillo::path));
}

// 127 adif_file_name
struct AdifFileName {
    std::optional<std::uint64_t> count;
    bool operator==(const AdifFileName&) const = default;
};
constexpr auto json_record(json::type_t<AdifFileName>) {
    return json::struct_variant<AdifFileName>("Request::AdifFileName",
                                              json::defaulted("count", &AdifFileName::count).expect("usize"));
}

// The kinds of this area, one alternative of requests::Request.
using FilesRequest = std::variant<ExportQsl, QslFileName, ExportQslFolder, PreviewQsl, AcceptQsl, IssueClaim,
                                  ExportClaim, ImportClaim, ConfirmMatch, PrepareExport, PublishExport, ImportAdif,
                                  ExportAdif, ContestSessions, Cabrillo, AdifFileName>;

}  // namespace korvale::requests
