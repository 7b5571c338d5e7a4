#pragma once
// A confirmation of a contact through one channel, with the ADIF fields it
// applies to the contact.
#include <array>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace korvale::model {

struct Confirmation {
    std::string channel;
    std::map<std::string, std::string> fields;
    std::vector<std::string> replaces;  // digests of confirmations this one supersedes
    std::optional<std::string> matched;
    bool operator==(const Confirmation&) const = default;
};

// The ten confirmation channels and the ADIF fields each owns.
struct ConfirmationChannel {
    std::string_view channel;
    std::array<std::string_view, 3> fields;  // unused slots stay empty
};

inline constexpr std::array<ConfirmationChannel, 10> kConfirmationChannels{{
    {"card_rcvd", {"QSL_RCVD", "QSLRDATE", "QSL_RCVD_VIA"}},
    {"card_sent", {"QSL_SENT", "QSLSDATE", "QSL_SENT_VIA"}},
    {"lotw_rcvd", {"LOTW_QSL_RCVD", "LOTW_QSLRDATE"}},
    {"lotw_sent", {"LOTW_QSL_SENT", "LOTW_QSLSDATE"}},
    {"eqsl_rcvd", {"EQSL_QSL_RCVD", "EQSL_QSLRDATE"}},
    {"eqsl_sent", {"EQSL_QSL_SENT", "EQSL_QSLSDATE"}},
    {"qrz_rcvd", {"APP_KORVALE_QRZ_QSL_RCVD", "APP_KORVALE_QRZ_QSLRDATE"}},
    {"qrz_sent", {"QRZCOM_QSO_UPLOAD_STATUS", "QRZCOM_QSO_UPLOAD_DATE"}},
    {"dcl_rcvd", {"DCL_QSL_RCVD", "DCL_QSLRDATE"}},
    {"dcl_sent", {"DCL_QSL_SENT", "DCL_QSLSDATE"}},
}};

// The check every confirm change passes when it is written or received.
std::expected<void, Error> check_confirmation(const Confirmation& confirmation);

}  // namespace korvale::model
