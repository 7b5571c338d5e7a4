/*
 * Collects the QRZ label for contacts from their confirmation records and answers lookups in the
 * result. A label needs both the received flag set to "Y" and a view that still yields a current
 * contact. Unlabelled contacts get no entry in the map.
 */
#include "handlers/labels.hpp"

#include "logbooks/write.hpp"
#include "model/callsign.hpp"
#include "model/view.hpp"
#include "projection/confirmations.hpp"

namespace korvale::handlers {

namespace {

// Up to this many contacts, one read each beats one read of every record.
constexpr std::size_t kPerContactReads = 64;

constexpr const char* kQrzChannel = "qrz_rcvd";
constexpr const char* kQrzFlag = "APP_KORVALE_QRZ_QSL_RCVD";

bool carries_qrz_flag(const std::map<std::string, projection::ChannelState>& channels) {
    const auto channel = channels.find(kQrzChannel);
    if (channel == channels.end()) return false;
    const auto flag = channel->second.fields.find(kQrzFlag);
    return flag != channel->second.fields.end() && flag->second == "Y";
}

}  // namespace

ConfirmationLabels confirmation_labels(store::Store& store, const std::optional<std::set<Uuid>>& ids) {
    projection::ContactConfirmations records;
    // An empty set takes this branch and reads nothing; 65 ids, or no set, lead to the full read.
    if (ids && ids->size() <= kPerContactReads) {
        for (const Uuid& id : *ids) records.merge(projection::qso_confirmations(store.connection, id));
    } else {
        records = projection::qso_confirmations(store.connection, std::nullopt);
    }
    ConfirmationLabels out;
    for (const auto& [id, channels] : records) {
        // The full read also brings in contacts outside the requested set.
        if (ids && !ids->contains(id)) continue;
        // Tested before the view is loaded, so views are read for flagged contacts only.
        if (!carries_qrz_flag(channels)) continue;
        std::optional<model::QsoView> view;
        try {
            view = logbooks::load_qso_view(store, id);
        } catch (const Error&) {
            continue;  // a contact whose view cannot be read carries no label
        }
        if (model::current_qso(*view)) out[id].emplace_back(model::kQrzSource);
    }
    return out;
}

// The reference points into labels or to a shared empty list, so a temporary map must not be
// passed.
const std::vector<std::string>& labels_of(const ConfirmationLabels& labels, const Uuid& id) {
    static const std::vector<std::string> none;
    const auto it = labels.find(id);
    return it == labels.end() ? none : it->second;
}

}  // namespace korvale::handlers
