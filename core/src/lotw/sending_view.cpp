/*
 * Finds the contacts not yet sent to LoTW and prepares what the sending screen shows. waiting_qso
 * decides which views count and waiting_key how they are grouped; the full lists and the plain
 * counts both go through these two, so they agree on the same views. lotw_sending joins the counts
 * with the saved settings, the TQSL locations and the program found.
 */
#include "lotw/sending_view.hpp"

#include <algorithm>
#include <utility>

#include "base/text.hpp"
#include "logbooks/view_queries.hpp"
#include "lotw/settings.hpp"
#include "lotw/tqsl.hpp"

namespace korvale::lotw {

namespace {

// A missing field means not sent, and so does any value other than Y or y, such as "N".
bool already_sent(const model::Qso& qso) {
    const auto it = qso.fields.find(std::string(kLotwSentField));
    if (it == qso.fields.end()) return false;
    const std::string_view value = text::trim(it->second);
    return value == "Y" || value == "y";
}

// The contact of a view that waits for LoTW, if it does.
const model::Qso* waiting_qso(const model::QsoView& view, const std::optional<model::UuidSet>& ids) {
    // No ids at all means no restriction, whereas an empty set lets nothing through.
    if (ids && !ids->contains(view.id)) return nullptr;
    const model::Qso* qso = model::current_qso(view);
    return qso == nullptr || already_sent(*qso) ? nullptr : qso;
}

// " sp1abc " and "SP1ABC" fall under one key, "SP1ABC".
std::string waiting_key(const model::Qso& qso) { return text::ascii_upper(text::trim(qso.station_callsign)); }

template <class Views>
WaitingContacts select_waiting(const Views& views, const std::optional<model::UuidSet>& ids) {
    // In id order, as the store reads the views; a cache holds them in the
    // order it read them.
    std::vector<std::pair<const model::QsoView*, const model::Qso*>> waiting;
    for (const auto& v : views) {
        const model::QsoView& view = model::view_of(v);
        if (const model::Qso* qso = waiting_qso(view, ids)) waiting.emplace_back(&view, qso);
    }
    // Sorted before grouping, so each callsign's list comes out in id order too. The pointers
    // refer to the caller's views; the result holds copies and does not depend on them.
    std::ranges::sort(waiting, [](const auto& a, const auto& b) { return a.first->id < b.first->id; });
    WaitingContacts out;
    for (const auto& [view, qso] : waiting) {
        WaitingContact contact{view->id, {}, *qso};
        // The heads of all variants are taken, not just that of the current record.
        for (const model::Variant& v : view->variants) contact.heads.push_back(v.head);
        out[waiting_key(*qso)].push_back(std::move(contact));
    }
    return out;
}

}  // namespace

WaitingContacts lotw_waiting_contacts(store::Store& store, const std::optional<model::UuidSet>& ids) {
    return select_waiting(logbooks::current_qso_views(store), ids);
}

WaitingContacts lotw_waiting_contacts(std::span<const model::SharedView> views,
                                      const std::optional<model::UuidSet>& ids) {
    return select_waiting(views, ids);
}

std::map<std::string, std::uint64_t> lotw_waiting_counts(std::span<const model::SharedView> views,
                                                         const std::optional<model::UuidSet>& ids) {
    std::map<std::string, std::uint64_t> out;
    // Counts only, so neither sorting nor copying of contacts is needed.
    for (const model::SharedView& view : views)
        if (const model::Qso* qso = waiting_qso(*view, ids)) ++out[waiting_key(*qso)];
    return out;
}

WaitingCall lotw_waiting_row(const std::string& call, std::uint64_t waiting,
                             const std::map<std::string, std::string>& remembered,
                             const std::vector<StationLocation>& stations) {
    WaitingCall row{call, waiting, std::nullopt};
    // A remembered name that TQSL no longer lists falls through to the search by callsign.
    if (const auto it = remembered.find(call); it != remembered.end())
        for (const StationLocation& s : stations)
            if (s.name == it->second) {
                row.location = s.name;
                return row;
            }
    const StationLocation* only = nullptr;
    for (const StationLocation& s : stations) {
        if (s.call != call) continue;
        // A second location for the callsign makes the choice unclear, so none is proposed: with
        // "Home" and "Cottage" both under SP1ABC, location stays null.
        if (only != nullptr) return row;
        only = &s;
    }
    if (only != nullptr) row.location = only->name;
    return row;
}

LotwSendingView lotw_sending(store::Store& store, std::span<const model::SharedView> views,
                             const std::optional<model::UuidSet>& ids) {
    const Upload upload = load_lotw_upload(store.connection);
    LotwSendingView view;
    view.locations = read_tqsl_station_data();
    for (const auto& [call, waiting] : lotw_waiting_counts(views, ids))
        view.calls.push_back(lotw_waiting_row(call, waiting, upload.locations, view.locations));
    // The program found may differ from the saved path, so the view carries both.
    if (const auto program = find_tqsl(upload.tqsl)) view.tqsl = program->string();
    view.chosen = upload.tqsl;
    return view;
}

}  // namespace korvale::lotw
