#pragma once
// Bringing an ADIF file or a Cabrillo log into a logbook: read and decode
// the file, set aside what is already known, complete the new contacts and
// write them in one batch, or, on a dry run, only report what would happen.
// The same report answers the ADIF export.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "adif/json.hpp"
#include "adif/tokenizer.hpp"
#include "base/ids.hpp"
#include "contact_cache/contact_cache.hpp"
#include "json/json.hpp"
#include "model/preset.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

struct ImportReport {
    std::string path;
    std::uint64_t unowned = 0;     // skipped for naming no owner
    std::uint64_t added = 0;       // written, or that a dry run would write
    std::uint64_t duplicates = 0;  // already in the log, its trash or earlier in the file
    std::uint64_t completed = 0;   // new contacts the work profile added to
    // New contacts per station callsign, most first, ties in callsign order.
    std::vector<std::pair<std::string, std::uint64_t>> stations;
    std::vector<adif::SkippedRecord> skipped;
    bool dry_run = false;
    bool needs_encoding = false;       // a dry run met a file that is not UTF-8
    std::vector<std::string> samples;  // national letters as the named encoding reads them
    std::uint64_t room = 0;            // contacts the logbook can still take (see contact_room)
    // Mended rather than refused: end times dated from the start's day,
    // callsigns trimmed, fields left out for a name ADIF does not allow.
    std::uint64_t ends_dated = 0;
    adif::FieldNotes trimmed;
    adif::FieldNotes left_out;
    bool operator==(const ImportReport&) const = default;
};

constexpr auto json_record(json::type_t<ImportReport>) {
    using R = ImportReport;
    constexpr auto no_count = [](const std::uint64_t& n) { return n == 0; };
    constexpr auto no_notes = [](const adif::FieldNotes& n) { return n.count == 0; };
    return json::record<R>("AdifReport", json::field("path", &R::path), json::field("unowned", &R::unowned),
                           json::field("added", &R::added), json::field("duplicates", &R::duplicates),
                           json::field("completed", &R::completed),
                           json::defaulted("stations", &R::stations).omit_if_empty(),
                           json::field("skipped", &R::skipped), json::field("dry_run", &R::dry_run),
                           json::defaulted("needs_encoding", &R::needs_encoding).omit_if_false(),
                           json::defaulted("samples", &R::samples).omit_if_empty(), json::field("room", &R::room),
                           json::defaulted("ends_dated", &R::ends_dated).omit_if(no_count),
                           json::defaulted("trimmed", &R::trimmed).omit_if(no_notes),
                           json::defaulted("left_out", &R::left_out).omit_if(no_notes));
}

using ContactKeys = std::unordered_set<std::string>;

// The duplicate keys of the contacts the views hold live (not in the trash,
// not in conflict, carrying a contact).
ContactKeys existing_contact_keys(std::span<const contact_cache::SharedView> views);

// What the import would do with the contacts read from a file, before any
// store change: the new contacts completed, and the counts of the report.
struct ImportPlan {
    std::vector<model::Qso> contacts;  // new, in file order
    std::uint64_t duplicates = 0;
    std::uint64_t completed = 0;
    std::vector<std::pair<std::string, std::uint64_t>> stations;
};

// Drops every contact whose key is known (adding each new key, so a repeat
// within the file is a duplicate too), applies the work profile when one is
// given, and fills the country fields.
ImportPlan plan_import(std::vector<model::Qso> contacts, ContactKeys known, const model::Preset* profile);

// The request import_adif on the session's logbook. A file that is not
// UTF-8 while no encoding was named answers a dry run with needs_encoding
// and fails an import with adif::NotUtf8; reading, store and batch errors
// pass unchanged, and a failed batch leaves the logbook as it was.
ImportReport import_adif(session::Session& session, const requests::ImportAdif& request);

}  // namespace korvale::handlers
