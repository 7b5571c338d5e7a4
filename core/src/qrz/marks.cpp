/*
 * Records on contacts that they were sent to QRZ, and counts those that still lack that record.
 * Marking asks the store which contacts already have the sent flag and writes confirmations for
 * the rest in a single call. Counting looks for the same flag among the fields of each current
 * contact, then splits the unsent ones by whether their station has a QRZ account.
 */
#include "qrz/marks.hpp"

#include <set>

#include "base/text.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/view_queries.hpp"
#include "qrz/accounts.hpp"
#include "qrz/confirmations.hpp"

namespace korvale::qrz {

model::Confirmation qrz_upload_mark(std::string day) {
    model::Confirmation c;
    c.channel = std::string(kSentChannel);
    c.fields = {{std::string(kSentDate), std::move(day)}, {std::string(kSentFlag), "Y"}};
    return c;
}

std::size_t qrz_mark_uploaded(store::Store& store, const std::vector<Uuid>& confirmed_ids, const std::string& day) {
    const model::UuidSet ids(confirmed_ids.begin(), confirmed_ids.end());
    // Contacts already flagged are left out, so marking the same ids again writes nothing and
    // keeps the earlier day.
    const std::set<Uuid> marked = logbooks::contacts_with_channel_flag(store, ids, kSentChannel, kSentFlag);
    std::vector<logbooks::ServiceConfirmation> records;
    for (const Uuid& id : confirmed_ids)
        if (!marked.contains(id)) records.push_back({id, qrz_upload_mark(day)});
    if (records.empty()) return 0;
    return logbooks::write_qso_changes_for_service(store, std::move(records));
}

std::string qrz_today_date(const Clock& clock) {
    const Date d = date_of(clock.now());
    // Zero padding keeps the width fixed: month 3, day 5 ends in 0305.
    return fmt::format("{:04}{:02}{:02}", d.year, d.month, d.day);
}

namespace {

template <class Views>
QrzWaiting count_waiting(const QrzAccountMap& accounts, const Views& views, const std::optional<model::UuidSet>& ids) {
    QrzWaiting out;
    for (const auto& v : views) {
        const model::QsoView& view = model::view_of(v);
        // No set at all means every view counts, while an empty set lets none through.
        if (ids && !ids->contains(view.id)) continue;
        const model::Qso* qso = model::current_qso(view);
        if (qso == nullptr) continue;
        const auto status = qso->fields.find(std::string(kSentFlag));
        // Only exactly "Y" counts as sent; a missing flag or another value leaves the contact
        // waiting.
        if (status != qso->fields.end() && status->second == "Y") continue;
        ++(accounts.contains(text::ascii_upper(qso->station_callsign)) ? out.waiting : out.other_station);
    }
    return out;
}

}  // namespace

QrzWaiting qrz_waiting(store::Store& store, const std::optional<model::UuidSet>& ids) {
    return count_waiting(load_qrz_accounts(store.connection), logbooks::current_qso_views(store), ids);
}

// Counts over the caller's views instead of reading them from the store, which is used here only
// to load the accounts.
QrzWaiting qrz_waiting(store::Store& store, std::span<const model::SharedView> views,
                       const std::optional<model::UuidSet>& ids) {
    return count_waiting(load_qrz_accounts(store.connection), views, ids);
}

}  // namespace korvale::qrz
