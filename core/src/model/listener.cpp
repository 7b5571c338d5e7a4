/*
 * Reads and normalises the extra fields that mark a contact as heard rather than worked; both the
 * marker test and the clearing of the received report accept either case of "Y".
 */
#include "model/listener.hpp"

#include <algorithm>
#include <string>

#include "base/text.hpp"
#include "model/messages.hpp"

namespace korvale::model {
namespace {

bool swl_call_byte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/'; }

}  // namespace

bool swl_marked(const Qso& qso) {
    const auto it = qso.fields.find(std::string(kSwlField));
    return it != qso.fields.end() && (it->second == "Y" || it->second == "y");
}

std::expected<void, Error> apply_swl_with_field(ExtraFields& fields, bool listener) {
    const std::string with_key(kSwlWithField);
    if (!listener) {
        fields.erase(std::string(kSwlField));
        fields.erase(with_key);
        return {};
    }
    fields.insert_or_assign(std::string(kSwlField), std::string(1, 'Y'));
    const auto it = fields.find(with_key);
    if (it == fields.end()) return {};
    std::string call = text::ascii_upper(text::trim(it->second));
    // Erased before the checks, so a blank or refused call leaves no such field, though SWL is
    // already set by then. A value " ab1/p " comes back as "AB1/P".
    fields.erase(it);
    if (call.empty()) return {};
    if (call.size() > 32 || !std::all_of(call.begin(), call.end(), swl_call_byte))
        return std::unexpected(Error(swl_with_call_message()));
    fields.emplace(with_key, std::move(call));
    return {};
}

void clear_swl_rst_rcvd(Qso& qso) {
    if (swl_marked(qso)) qso.rst_rcvd.clear();
}

}  // namespace korvale::model
