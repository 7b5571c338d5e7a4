#pragma once
// The records an export manifest lists: one per exported contact, one per
// file of the package, one per contact left out. Readers check shape only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"

namespace korvale::model {

struct SourceRecord {
    Uuid id;
    std::vector<std::string> heads;  // of every variant of the contact's view
    std::string qso_digest;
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
                                      json::field("qso_digest", &SourceRecord::qso_digest));
}
constexpr auto json_record(json::type_t<ExportFile>) {
    return json::record<ExportFile>(
        "ExportFile", json::field("name", &ExportFile::name), json::field("group", &ExportFile::group),
        json::field("records", &ExportFile::records), json::field("digest", &ExportFile::digest),
        json::field("source_ids", &ExportFile::source_ids));
}
constexpr auto json_record(json::type_t<ExportIssue>) {
    return json::record<ExportIssue>("ExportIssue", json::field("id", &ExportIssue::id),
                                     json::field("call", &ExportIssue::call),
                                     json::field("reason", &ExportIssue::reason));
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
