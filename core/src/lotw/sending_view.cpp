#include "lotw/sending_view.hpp"

#include "base/text.hpp"
#include "logbooks/view_queries.hpp"
#include "lotw/settings.hpp"
#include "lotw/tqsl.hpp"

namespace korvale::lotw {

namespace {

bool already_sent(const model::Qso& qso) {
    const auto it = qso.fields.find(std::string(kLotwSentField));
    if (it == qso.fields.end()) return false;
    const std::string_view value = text::trim(it->second);
    return value == "Y" || value == "y";
}

}  // namespace

WaitingContacts lotw_waiting_contacts(store::Store& store, const std::optional<model::UuidSet>& ids) {
    WaitingContacts out;
    for (model::QsoView& view : logbooks::current_qso_views(store)) {
        if (ids && !ids->contains(view.id)) continue;
        const model::Qso* qso = model::current_qso(view);
        if (qso == nullptr || already_sent(*qso)) continue;
        WaitingContact contact{view.id, {}, *qso};
        for (const model::Variant& v : view.variants) contact.heads.push_back(v.head);
        out[text::ascii_upper(text::trim(qso->station_callsign))].push_back(std::move(contact));
    }
    return out;
}

WaitingCall lotw_waiting_row(const std::string& call, std::uint64_t waiting,
                             const std::map<std::string, std::string>& remembered,
                             const std::vector<StationLocation>& stations) {
    WaitingCall row{call, waiting, std::nullopt};
    if (const auto it = remembered.find(call); it != remembered.end())
        for (const StationLocation& s : stations)
            if (s.name == it->second) {
                row.location = s.name;
                return row;
            }
    const StationLocation* only = nullptr;
    for (const StationLocation& s : stations) {
        if (s.call != call) continue;
        if (only != nullptr) return row;
        only = &s;
    }
    if (only != nullptr) row.location = only->name;
    return row;
}

LotwSendingView lotw_sending(store::Store& store, const std::optional<model::UuidSet>& ids) {
    const Upload upload = load_lotw_upload(store.connection);
    LotwSendingView view;
    view.locations = read_tqsl_station_data();
    for (const auto& [call, contacts] : lotw_waiting_contacts(store, ids))
        view.calls.push_back(lotw_waiting_row(call, contacts.size(), upload.locations, view.locations));
    if (const auto program = find_tqsl(upload.tqsl)) view.tqsl = program->string();
    view.chosen = upload.tqsl;
    return view;
}

}  // namespace korvale::lotw
