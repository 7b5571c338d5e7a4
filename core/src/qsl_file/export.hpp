#pragma once
// Writing a QSL file for the other station of some contacts: each contact's
// claim is reused while the contact is unchanged since it was issued, else
// a new one is issued, and the file's name is made from the callsigns and
// dates in a form that is always one safe file-name component. Pinned by
// core/tests/qsl_file/export_test.cpp.
#include <span>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "claim/records.hpp"
#include "store/store.hpp"

namespace korvale::qsl_file {

// 1 to 250 ids (repeats counted) of live contacts with one `call`; the
// file text, claims in ascending contact id order. The claims it issues
// are stored in one transaction, which is rolled back when the text would
// pass the size limit. The selection is checked before the transaction.
std::string build_qsl_file(store::Store& store, std::span<const Uuid> ids, const Clock& clock = system_clock());

// The contact's stored claim whose commitment still matches the contact
// (the first in `claims` order), else a newly issued one. Runs on the
// caller's transaction, if any.
claim::LocalClaim qsl_file_claims(store::Store& store, const Uuid& id, std::span<const claim::LocalClaim> claims,
                                  const Clock& clock = system_clock());

// The proposed name: own station, correspondent and date parts joined by
// "_" with ".qsl" after them, "potwierdzenia.qsl" when all are empty.
// Every id must name a live contact; the number of ids is not limited.
std::string qsl_file_name(store::Store& store, std::span<const Uuid> ids);

// The callsign as a name part: trimmed, ASCII upper-cased, keeping only
// A-Z, 0-9 and "-", with "/" written as "-".
std::string qsl_file_name_part(std::string_view callsign);

}  // namespace korvale::qsl_file
