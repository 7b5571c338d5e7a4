#pragma once
// The manifest of an export package and the records it lists: one per
// exported contact, one per file of the package, one per contact that blocks
// the package. Readers check shape only and skip members they do not know,
// so a manifest written by a later version still reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/inline_vector.hpp"
#include "json/json.hpp"
#include "model/selection_json.hpp"
#include "model/view_json.hpp"

namespace korvale::model {

// The digests are kept as their bytes, as a view keeps its heads: a
// package holds one record per exported contact.
struct SourceRecord {
    Uuid id;
    // Of every variant of the contact's view, in text order: nearly always
    // one, held in place.
    InlineVector<HeadDigest, 1> heads;
    HeadDigest qso_digest;
    bool operator==(const SourceRecord&) const = default;
};

struct ExportFile {
    std::string name;
    std::vector<std::string> group;  // the group values in group_by order
    std::uint64_t records = 0;
    std::string digest;            // of the file's bytes
    std::vector<Uuid> source_ids;  // in the order of the file's records
    bool operator==(const ExportFile&) const = default;
};

struct ExportIssue {
    Uuid id;
    std::string call;  // empty unless a field is missing
    std::string reason;
    bool operator==(const ExportIssue&) const = default;
};

constexpr auto json_record(json::type_t<SourceRecord>) {
    return json::record<SourceRecord>("SourceRecord", json::field("id", &SourceRecord::id),
                                      json::field("heads", &SourceRecord::heads),
                                      json::field("qso_digest", &SourceRecord::qso_digest))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<ExportFile>) {
    return json::record<ExportFile>(
               "ExportFile", json::field("name", &ExportFile::name), json::field("group", &ExportFile::group),
               json::field("records", &ExportFile::records), json::field("digest", &ExportFile::digest),
               json::field("source_ids", &ExportFile::source_ids))
        .skipping_unknown();
}
constexpr auto json_record(json::type_t<ExportIssue>) {
    return json::record<ExportIssue>("ExportIssue", json::field("id", &ExportIssue::id),
                                     json::field("call", &ExportIssue::call),
                                     json::field("reason", &ExportIssue::reason))
        .skipping_unknown();
}

inline constexpr std::string_view kExportFormat = "korvale.export/1";
inline constexpr std::string_view kExportEngine = "darered-export/1";

struct Manifest {
    std::string format;
    Uuid id;  // new on every preparation: names the preview
    Uuid collection;
    std::string created_at;  // RFC 3339 in UTC, "+00:00"
    std::string engine;
    std::string rule_digest;
    std::string rule_source_digest;
    std::string trust;
    std::string recipe;
    ExportSelection selection;
    std::string input_digest;  // of sources
    std::vector<SourceRecord> sources;
    std::vector<ExportFile> files;
    std::vector<ExportIssue> issues;
    std::uint64_t excluded = 0;
    bool ready = false;
    bool operator==(const Manifest&) const = default;
};

constexpr auto json_record(json::type_t<Manifest>) {
    return json::record<Manifest>(
               "Manifest", json::field("format", &Manifest::format), json::field("id", &Manifest::id),
               json::field("collection", &Manifest::collection), json::field("created_at", &Manifest::created_at),
               json::field("engine", &Manifest::engine), json::field("rule_digest", &Manifest::rule_digest),
               json::field("rule_source_digest", &Manifest::rule_source_digest), json::field("trust", &Manifest::trust),
               json::field("recipe", &Manifest::recipe), json::field("selection", &Manifest::selection),
               json::field("input_digest", &Manifest::input_digest), json::field("sources", &Manifest::sources),
               json::field("files", &Manifest::files), json::field("issues", &Manifest::issues),
               json::field("excluded", &Manifest::excluded), json::field("ready", &Manifest::ready))
        .skipping_unknown();
}

// The manifest's lists from JSON text; the first element that fails fails
// the list.
inline std::vector<SourceRecord> read_source_record_list(std::string_view text) {
    return json::from_text<std::vector<SourceRecord>>(text);
}
inline std::vector<ExportFile> read_export_file_list(std::string_view text) {
    return json::from_text<std::vector<ExportFile>>(text);
}
inline std::vector<ExportIssue> read_export_issue_list(std::string_view text) {
    return json::from_text<std::vector<ExportIssue>>(text);
}

}  // namespace korvale::model
