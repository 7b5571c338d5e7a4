#pragma once
// The marks of contacts not logged yet: the entry being typed
// (reference_marks) and the stations of a spot list (spot_marks), with what
// the logbook's active award programs and installed reference catalogs make
// of them. A logbook without any gives `programs`, `gain`, `new_in` and
// `wait_in` empty, every `catalog` null and every activation `target` null.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/time.hpp"
#include "catalog/checks.hpp"
#include "contact_cache/contact_cache.hpp"
#include "json/instances.hpp"
#include "json/json.hpp"
#include "model/operating.hpp"
#include "programs/mark_records.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// How a code stands in its program's catalog.
struct CatalogMark {
    bool listed = false;
    bool retired = false;
    std::string source;
};

// A remote reference asked about: the current contacts holding it as a
// remote reference, whether none does, whether an own reference of its
// program makes it park to park, and its catalog's word (none without a
// catalog).
struct ReferenceMark {
    std::string program;
    std::string code;  // as asked
    std::uint64_t count = 0;
    bool new_ = false;  // "new" on the wire
    bool p2p = false;
    std::optional<CatalogMark> catalog;
};

// The active programs are carried as their written text, whose type this
// header only names.
struct ReferenceMarksReply {
    std::vector<ReferenceMark> marks;
    json::Written<std::vector<programs::ActiveProgram>> programs;
    std::vector<programs::GainItem> gain;  // of the draft, when it names a call
    std::vector<std::string> new_ones;
    std::vector<programs::ActivationProgress> activation;
    std::uint64_t in_activation = 0;  // today's contacts of the draft's call from an own reference
};

constexpr auto json_record(json::type_t<CatalogMark>) {
    using R = CatalogMark;
    return json::record<R>("CatalogMark", json::field("listed", &R::listed), json::field("retired", &R::retired),
                           json::field("source", &R::source));
}
constexpr auto json_record(json::type_t<ReferenceMark>) {
    using R = ReferenceMark;
    return json::record<R>("ReferenceMark", json::field("program", &R::program), json::field("code", &R::code),
                           json::field("count", &R::count), json::field("new", &R::new_), json::field("p2p", &R::p2p),
                           json::field("catalog", &R::catalog));
}
constexpr auto json_record(json::type_t<ReferenceMarksReply>) {
    using R = ReferenceMarksReply;
    return json::record<R>("ReferenceMarksReply", json::field("marks", &R::marks),
                           json::field("programs", &R::programs), json::field("gain", &R::gain),
                           json::field("new_ones", &R::new_ones), json::field("activation", &R::activation),
                           json::field("in_activation", &R::in_activation));
}

ReferenceMarksReply reference_marks(session::Session& session, store::Store& store,
                                    const requests::ReferenceMarks& request, const Clock& clock = system_clock());

// A remote reference of a spot: the index entries of its code that match
// its program.
struct SpotReferenceCount {
    std::string program;
    std::string code;  // as asked
    std::uint64_t count = 0;
};

// A spot's marks: its references counted, whether its call was worked on
// the band and mode group (today), and the active programs to which the
// contact would be new or would wait for a confirmation.
struct SpotMark {
    std::vector<SpotReferenceCount> marks;
    bool b4 = false;
    bool today = false;
    std::vector<std::string> new_in;
    std::vector<std::string> wait_in;
};

constexpr auto json_record(json::type_t<SpotReferenceCount>) {
    using R = SpotReferenceCount;
    return json::record<R>("SpotReferenceCount", json::field("program", &R::program), json::field("code", &R::code),
                           json::field("count", &R::count));
}
constexpr auto json_record(json::type_t<SpotMark>) {
    using R = SpotMark;
    return json::record<R>("SpotMark", json::field("marks", &R::marks), json::field("b4", &R::b4),
                           json::field("today", &R::today), json::field("new_in", &R::new_in),
                           json::field("wait_in", &R::wait_in));
}

// One mark per spot, in spot order.
std::vector<SpotMark> spot_marks(session::Session& session, store::Store& store, const requests::SpotMarks& request,
                                 const Clock& clock = system_clock());

// The pieces, pinned by mark_requests_test.cpp.

ReferenceMark reference_mark_of(const model::Reference& asked, std::span<const contact_cache::SharedView> contacts,
                                std::span<const model::Reference> own, const catalog::CatalogNames* catalog = nullptr);

// Trimmed, upper-cased code -> the program of each current contact holding
// it as a remote reference, as stored (a contact once per upper-cased
// program).
using SpotReferenceIndex = std::unordered_map<std::string, std::vector<std::string>>;
SpotReferenceIndex spot_reference_index(std::span<const contact_cache::SharedView> contacts);

// The spot as a contact logged now with the station settings.
model::Qso spot_probe_contact(const requests::SpotProbe& spot, const model::Operating& operating,
                              const std::string& now);
model::Reference spot_probe_reference(const requests::SpotProbeReference& reference);

SpotReferenceCount spot_reference_count(const requests::SpotProbeReference& reference, const SpotReferenceIndex& index);

// (call upper-cased, band lower-cased, both trimmed; mode group) of the
// current contacts with a band and a mode group -> worked today.
using WorkedKey = std::tuple<std::string, std::string, std::string>;
using WorkedMap = std::map<WorkedKey, bool>;
WorkedMap spot_worked_map(std::span<const contact_cache::SharedView> contacts, std::string_view today);

// A program's verdict on the contact a spot would make: "new", "wait", ...
struct ProgramVerdict {
    std::string program;  // digest:station of the program
    std::string status;
};

SpotMark spot_mark_of(const requests::SpotProbe& spot, std::span<const ProgramVerdict> verdicts,
                      const WorkedMap& worked, const std::map<std::string, std::string>& names,
                      const SpotReferenceIndex& index);

}  // namespace korvale::handlers

KORVALE_JSON_EXTERN_VALUE(korvale::handlers::SpotMark)
KORVALE_JSON_EXTERN_VALUE(korvale::handlers::ReferenceMarksReply)
