#pragma once
// What goes up to eQSL and how its answer page is read: one ADIF record
// per contact with only the fields a card needs, one file per upload, and
// the answer read line by line for the added count, duplicates, refused
// records and errors.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/qso.hpp"

namespace korvale::eqsl {

// CALL, QSO_DATE, TIME_ON, BAND, MODE, SUBMODE, FREQ, RST_SENT, RST_RCVD
// (not for a listener's report, SWL Y), PROP_MODE, SAT_NAME, SAT_MODE and
// APP_EQSL_QTH_NICKNAME, empty ones left out, then <EOR> and a line feed.
std::string eqsl_encode_record(const model::Qso& contact, std::string_view nickname);
// The header line, PROGRAMID, <EOH> and the records as given.
std::string eqsl_encode_upload(std::span<const std::string> records);

struct UploadReply {
    std::vector<std::string> rejected;  // the refusal lines as eQSL wrote them, in order
    std::uint64_t added = 0;
    std::uint64_t duplicates = 0;
    std::string result;                 // the result line that gave added, as eQSL wrote it
    std::vector<std::string> warnings;  // warning lines neither duplicates nor refusals, in order
    bool operator==(const UploadReply&) const = default;
};

// Whether the answer accounts for every one of the contacts sent: taken or
// held already, none refused.
bool accounts_for(const UploadReply& reply, std::size_t sent);

// Throws the login message, "eQSL: <line>" for another error line, and the
// "nothing was marked" message for an answer without a result line that
// carries a number.
UploadReply eqsl_parse_upload_reply(std::string_view reply);

}  // namespace korvale::eqsl
