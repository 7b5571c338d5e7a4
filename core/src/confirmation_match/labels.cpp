/*
 * Starts from the QRZ labels and appends the QSL file label to each contact that a current match
 * proof confirms, so the file label comes after those already there.
 */
#include "confirmation_match/labels.hpp"

#include <algorithm>

#include "confirmation_match/proofs.hpp"
#include "logbooks/view_queries.hpp"
#include "model/callsign.hpp"

namespace korvale::confirmation_match {

model::ConfirmationLabels overlay_qrz_confirmations(store::Store& store, const std::optional<model::UuidSet>& ids) {
    model::ConfirmationLabels labels = logbooks::qrz_confirmation_labels(store, ids);
    // labels[id] makes the entry when the contact has no QRZ label.
    for (const Uuid& id : qsl_file_confirmations(store).confirmed)
        if (!ids || ids->contains(id)) add_qsl_file_label(labels[id]);
    return labels;
}

void add_qsl_file_label(std::vector<std::string>& labels) {
    if (std::find(labels.begin(), labels.end(), model::kQslFileSource) == labels.end())
        labels.emplace_back(model::kQslFileSource);
}

}  // namespace korvale::confirmation_match
