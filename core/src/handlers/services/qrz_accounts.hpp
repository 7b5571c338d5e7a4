#pragma once
// The QRZ logbook accounts and the waiting count: the requests qrz_accounts,
// set_qrz, clear_qrz and qrz_waiting on a session's logbook.
#include <cstdint>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "qrz/service.hpp"
#include "requests/services.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// `other_station`: contacts that would wait but have no key for their
// station callsign.
struct QrzWaitingReply {
    std::uint64_t waiting = 0;
    std::uint64_t other_station = 0;
    bool operator==(const QrzWaitingReply&) const = default;
};
constexpr auto json_record(json::type_t<QrzWaitingReply>) {
    return json::record<QrzWaitingReply>("QrzWaitingReply", json::field("waiting", &QrzWaitingReply::waiting),
                                         json::field("other_station", &QrzWaitingReply::other_station));
}

std::vector<std::string> handle_qrz_accounts(session::Session& session);
void handle_set_qrz(session::Session& session, const requests::SetQrz& request, const qrz::QrzLogbookService& service);
void handle_clear_qrz(session::Session& session, const requests::ClearQrz& request);
QrzWaitingReply handle_qrz_waiting(session::Session& session, const requests::QrzWaiting& request);

}  // namespace korvale::handlers
