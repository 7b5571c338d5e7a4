#pragma once
// Confirmations recorded outside a contact's own fields, as labels per
// contact: "QRZ" for a contact the QRZ logbook confirmed. QSL-file
// confirmations ("Plik") need the peer match proofs, which this version
// does not keep yet; no contact carries that label.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "model/log_filter.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

using model::ConfirmationLabels;

// The labels of the given contacts (all contacts without a set). A contact
// is labelled only while it is current: neither in the trash nor in
// conflict, and holding content. Fails when the confirmation records
// cannot be read.
ConfirmationLabels confirmation_labels(store::Store& store, const std::optional<std::set<Uuid>>& ids);

// The labels of one contact; empty when it has none.
const std::vector<std::string>& labels_of(const ConfirmationLabels& labels, const Uuid& id);

}  // namespace korvale::handlers
