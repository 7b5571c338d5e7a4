#pragma once
// References that operators wrote into contact comments: found per contact
// for one program, and added to the contacts as remote references.
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "model/view.hpp"
#include "programs/catalog_lookup.hpp"
#include "store/store.hpp"

namespace korvale::programs {

struct NoteProposal {
    std::string qso_id;
    std::string call;
    std::string start_utc;
    std::string comment;
    std::string code;
    bool explicit_ = false;  // "explicit" on the wire
    bool operator==(const NoteProposal&) const = default;
};

struct NotesScan {
    std::string program;
    std::vector<NoteProposal> proposals;
    std::vector<NoteProposal> ambiguous;
    bool used_catalog = false;
    bool operator==(const NotesScan&) const = default;
};

constexpr auto json_record(json::type_t<NoteProposal>) {
    return json::record<NoteProposal>(
        "NoteProposal", json::field("qso_id", &NoteProposal::qso_id), json::field("call", &NoteProposal::call),
        json::field("start_utc", &NoteProposal::start_utc), json::field("comment", &NoteProposal::comment),
        json::field("code", &NoteProposal::code), json::field("explicit", &NoteProposal::explicit_));
}

constexpr auto json_record(json::type_t<NotesScan>) {
    return json::record<NotesScan>(
        "NotesScan", json::field("program", &NotesScan::program), json::field("proposals", &NotesScan::proposals),
        json::field("ambiguous", &NotesScan::ambiguous), json::field("used_catalog", &NotesScan::used_catalog));
}

inline constexpr std::size_t kMaxNotePicks = 10'000;

// The words of a comment: runs of letters, digits, "-", "/" and ":".
std::vector<std::string> comment_words(std::string_view comment);
// The candidate codes of one comment for program P (trimmed, upper-cased),
// sorted and distinct, and whether they were written with P's name.
std::pair<std::vector<std::string>, bool> note_codes(std::string_view comment, std::string_view program,
                                                     const std::set<std::string>& catalog_codes);

// Over every view of the log (live, in the trash or in conflict, in any
// order); the lists come oldest start first, then by call and contact id.
NotesScan scan_notes(std::span<const model::QsoView* const> views, std::string_view program,
                     const CatalogLookup& catalogs);
// The same over every view read from `store`, for callers without a session.
NotesScan scan_notes(store::Store& store, std::string_view program, const CatalogLookup& catalogs);

// Adds each pick's code as a remote reference of the program; the number of
// contacts written.
std::uint64_t apply_notes(store::Store& store, std::string_view program,
                          std::span<const std::pair<Uuid, std::string>> picks);

}  // namespace korvale::programs

KORVALE_JSON_EXTERN_VALUE(korvale::programs::NotesScan)
