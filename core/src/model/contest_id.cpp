/*
 * Normalises the contest field so that contacts logged as " cq-ww-cw " and "CQ-WW-CW" fall under
 * one contest.
 */
#include "model/contest_id.hpp"

#include "base/text.hpp"

namespace korvale::model {

std::optional<std::string> qso_contest_id(const Qso& qso) {
    const auto it = qso.fields.find("CONTEST_ID");
    if (it == qso.fields.end()) return std::nullopt;
    std::string id = text::ascii_upper(text::trim(it->second));
    // Tested after trimming, so a field of spaces counts as absent.
    if (id.empty()) return std::nullopt;
    return id;
}

}  // namespace korvale::model
