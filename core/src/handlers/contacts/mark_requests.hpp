#pragma once
// The marks of contacts not logged yet: the entry being typed
// (reference_marks) and the stations of a spot list (spot_marks), with what
// the logbook's active award programs and installed reference catalogs make
// of them. A logbook without any gives `programs`, `gain`, `new_in` and
// `wait_in` empty, every `catalog` null and every activation `target` null.
#include <cstdint>
#include <map>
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
#include "requests/request.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

// {marks, programs, gain, new_ones, activation, in_activation}.
json::Value reference_marks(session::Session& session, store::Store& store, const requests::ReferenceMarks& request,
                            const Clock& clock = system_clock());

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

// {program, code, count, new, p2p, catalog} of a remote reference asked
// about: count is the current contacts holding it as a remote reference;
// catalog {listed, retired, source} looks the code up in the program's
// catalog, null without one.
json::Value reference_mark_of(const model::Reference& asked, std::span<const contact_cache::SharedView> contacts,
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
