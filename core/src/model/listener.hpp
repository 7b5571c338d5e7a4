#pragma once
// The extra fields of a contact heard by a listener rather than worked, and
// the rules a listener's logbook applies to them.
#include <expected>
#include <string_view>

#include "base/error.hpp"
#include "model/qso.hpp"

namespace korvale::model {

inline constexpr std::string_view kSwlField = "SWL";
inline constexpr std::string_view kSwlWithField = "APP_KORVALE_SWL_WITH";

// SWL is exactly "Y" or "y".
bool swl_marked(const Qso& qso);

// In a listener's logbook: SWL is "Y", and APP_KORVALE_SWL_WITH, when given,
// is trimmed and ASCII upper-cased, dropped when blank, refused beyond 32
// bytes or with a byte outside A-Z, 0-9 and '/'. In an ordinary logbook both
// fields go.
std::expected<void, Error> apply_swl_with_field(ExtraFields& fields, bool listener);

// A contact marked SWL has no received report.
void clear_swl_rst_rcvd(Qso& qso);

}  // namespace korvale::model
