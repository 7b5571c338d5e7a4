#pragma once
// The confirmation labels beside the contacts' own fields: "QRZ" for a
// confirmation through the QRZ logbook, then "Plik" for one by QSL file.
#include <optional>

#include "model/log_filter.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::confirmation_match {

// The labels of every contact, or of those in ids; a contact without a
// label has no entry.
model::ConfirmationLabels overlay_qrz_confirmations(store::Store& store,
                                                    const std::optional<model::UuidSet>& ids = std::nullopt);

// Adds "Plik" to a contact's labels unless it is there.
void add_qsl_file_label(std::vector<std::string>& labels);

}  // namespace korvale::confirmation_match
