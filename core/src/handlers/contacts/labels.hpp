#pragma once
// Confirmations recorded outside a contact's own fields, as labels per
// contact (confirmation_match::overlay_qrz_confirmations reads them).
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

// The labels of one contact; empty when it has none.
const std::vector<std::string>& labels_of(const ConfirmationLabels& labels, const Uuid& id);

}  // namespace korvale::handlers
