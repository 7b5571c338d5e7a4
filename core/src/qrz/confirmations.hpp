#pragma once
// QRZ confirmations as confirmation records on the channel qrz_rcvd: one
// that sets APP_KORVALE_QRZ_QSL_RCVD and its date, and one with no fields
// that withdraws it. The labels beside the contacts' own fields are
// confirmation_match::overlay_qrz_confirmations; which contacts carry a channel's
// flag is logbooks::contacts_with_channel_flag.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "model/confirmation.hpp"
#include "model/qso.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

inline constexpr std::string_view kReceivedChannel = "qrz_rcvd";
inline constexpr std::string_view kReceivedFlag = "APP_KORVALE_QRZ_QSL_RCVD";
inline constexpr std::string_view kReceivedDate = "APP_KORVALE_QRZ_QSLRDATE";
inline constexpr std::string_view kSentChannel = "qrz_sent";
inline constexpr std::string_view kSentFlag = "QRZCOM_QSO_UPLOAD_STATUS";
inline constexpr std::string_view kSentDate = "QRZCOM_QSO_UPLOAD_DATE";

// The confirmation of the contact's current record, received on date (YYYYMMDD).
model::Confirmation qrz_confirmation_record(const model::Qso& qso, std::string date);
// The withdrawal: the channel with no fields.
model::Confirmation qrz_withdrawal_record();

// Confirms the live contacts of confirm that are not confirmed now and
// withdraws those of withdraw that are, all in one write (confirmations
// first); the number of changes written. A contact to confirm that cannot
// be loaded fails the call before anything is written.
std::size_t qrz_add_confirmation(store::Store& store, const std::vector<Uuid>& confirm,
                                 const std::vector<Uuid>& withdraw, const std::string& date);

}  // namespace korvale::qrz
