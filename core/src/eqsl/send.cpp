#include "eqsl/send.hpp"

#include <algorithm>
#include <cstdint>
#include <map>

#include "base/error.hpp"
#include "eqsl/accounts.hpp"
#include "eqsl/messages.hpp"
#include "eqsl/upload.hpp"

namespace korvale::eqsl {

namespace {

constexpr std::string_view kStage = "sign";

std::string compact_date(std::string_view today) {
    std::string day(today);
    std::erase(day, '-');
    return day;
}

// What eQSL said of a contact it did not account for: its refusal, else
// its warning, else the count that leaves the contact out.
std::string why_not_taken(const UploadReply& reply) {
    if (!reply.rejected.empty()) return reply.rejected.front();
    if (!reply.warnings.empty()) return reply.warnings.front();
    return reply.result;
}

struct Sender {
    const EqslService& service;
    std::string_view user;
    std::string_view password;
    std::string_view nickname;
    confirmations::EqslUploadResult& result;
    std::vector<EqslPending>& to_mark;

    UploadReply upload(std::span<const EqslPending> batch) const {
        std::vector<std::string> records;
        for (const EqslPending& p : batch) records.push_back(eqsl_encode_record(p.contact, nickname));
        return eqsl_parse_upload_reply(service.eqsl_upload_request(user, password, eqsl_encode_upload(records)));
    }

    void take(const UploadReply& reply, std::span<const EqslPending> contacts) const {
        result.added += reply.added;
        result.duplicates += reply.duplicates;
        to_mark.insert(to_mark.end(), contacts.begin(), contacts.end());
    }

    void batch(std::span<const EqslPending> batch) const {
        const UploadReply reply = upload(batch);
        if (accounts_for(reply, batch.size())) return take(reply, batch);
        // Which contacts eQSL refused or left out is known only from their
        // own answers. What the batch took counts, and so does what eQSL
        // takes of it alone: an answer may take all of a batch but its
        // refused records, or none of it. A contact the batch took comes
        // back alone as a duplicate, so the single answers' duplicates
        // count only beyond what the batch took.
        std::uint64_t added_alone = 0;
        std::uint64_t duplicates_alone = 0;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const UploadReply single = upload(batch.subspan(i, 1));
            if (accounts_for(single, 1)) {
                added_alone += single.added;
                duplicates_alone += single.duplicates;
                to_mark.push_back(batch[i]);
            } else {
                result.rejected.push_back({batch[i].id, batch[i].contact.call, why_not_taken(single)});
            }
        }
        result.added += reply.added + added_alone;
        const std::uint64_t held_before = duplicates_alone > reply.added ? duplicates_alone - reply.added : 0;
        result.duplicates += std::max(reply.duplicates, held_before);
    }
};

}  // namespace

std::vector<logbooks::Correction> mark_eqsl_sent_fields(std::span<const EqslPending> contacts, std::string_view day) {
    std::vector<logbooks::Correction> out;
    out.reserve(contacts.size());
    for (const EqslPending& p : contacts) {
        model::Qso marked = p.contact;
        marked.fields.insert_or_assign(std::string("EQSL_QSL_SENT"), std::string("Y"));
        marked.fields.insert_or_assign(std::string("EQSL_QSLSDATE"), std::string(day));
        out.push_back({p.id, p.heads, model::put_change(std::move(marked))});
    }
    return out;
}

confirmations::EqslUploadResult eqsl_send(store::Store& store, const EqslService& service,
                                          const std::optional<std::vector<Uuid>>& ids, std::string_view today,
                                          const store::ProgressFn& progress) {
    return eqsl_send(
        store, service, [&] { return eqsl_pending_contacts(store, ids); }, today, progress);
}

confirmations::EqslUploadResult eqsl_send(store::Store& store, const EqslService& service,
                                          const PendingSource& pending_contacts, std::string_view today,
                                          const store::ProgressFn& progress) {
    const Accounts accounts = load_eqsl_accounts(store.connection);
    if (accounts.empty()) throw Error(tr(messages::kAddAccount));
    PendingContacts pending = pending_contacts();

    confirmations::EqslUploadResult result;
    result.other_station = pending.other_station;
    // By account in user order; each group keeps the oldest-first order. A
    // contact whose account went away since the selection read the map is
    // left waiting and counted with the other stations.
    std::map<std::string, std::vector<EqslPending>> groups;
    for (EqslPending& p : pending.contacts) {
        if (const auto account = find_eqsl_account(accounts, p.contact.station_callsign))
            groups[account->first].push_back(std::move(p));
        else
            ++result.other_station;
    }
    std::size_t total = 0;
    for (const auto& [user, group] : groups) total += group.size();

    std::size_t done = 0;
    std::vector<EqslPending> to_mark;
    for (const auto& [user, group] : groups) {
        const Account& account = accounts.at(user);
        const SecretBytes password = load_eqsl_password(store, account);
        const Sender sender{service, user, password.text(), account.nickname, result, to_mark};
        const std::span<const EqslPending> all(group);
        for (std::size_t at = 0; at < all.size(); at += kBatchSize) {
            if (progress) progress(kStage, done, total);
            const std::span<const EqslPending> batch = all.subspan(at, std::min(kBatchSize, all.size() - at));
            sender.batch(batch);
            done += batch.size();
        }
    }
    if (progress) progress(kStage, total, total);
    if (to_mark.empty()) return result;
    logbooks::correct_qsos_batch(store, mark_eqsl_sent_fields(to_mark, compact_date(today)), progress);
    return result;
}

}  // namespace korvale::eqsl
