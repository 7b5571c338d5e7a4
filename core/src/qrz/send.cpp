/*
 * Compares chosen contacts with the entries QRZ holds for the same days, optionally inserts those
 * it lacks, and records the result locally. qrz_upload_contacts loads and checks the whole
 * selection first, splits it by upper-cased station callsign, and hands each group to a WindowRun,
 * which works through it one day window at a time. Statuses and caught errors collect in one
 * Outcomes map, so an Error in one window or one key lookup does not stop the rest. LiveKeys is
 * shared by the groups and tells how many live contacts have a given key. Marking contacts as
 * uploaded and building the rows come last, from that map.
 */
#include "qrz/send.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "adif/writer.hpp"
#include "base/text.hpp"
#include "logbooks/view_queries.hpp"
#include "model/view.hpp"
#include "projection/feed.hpp"
#include "qrz/accounts.hpp"
#include "qrz/check_messages.hpp"
#include "qrz/confirmations.hpp"
#include "qrz/day_window.hpp"
#include "qrz/errors.hpp"
#include "qrz/fetch.hpp"
#include "qrz/fingerprint.hpp"
#include "qrz/keys.hpp"
#include "qrz/marks.hpp"
#include "qrz/receipts.hpp"
#include "qrz/reply.hpp"
#include "store/sqlite.hpp"

namespace korvale::qrz {

using namespace text;

namespace {

struct Chosen {
    Uuid id;
    model::Qso qso;
};

// A status, or an error's message.
struct Outcome {
    bool failed = false;
    std::string text;
};
using Outcomes = std::map<Uuid, Outcome>;

void fail(Outcomes& outcomes, const Uuid& id, std::string message) { outcomes[id] = Outcome{true, std::move(message)}; }

// Turns a fingerprint failure into an empty value, so that copies can be compared without a try
// block. confirm still calls the throwing version when it writes the receipt.
std::optional<std::string> fingerprint_or_none(const model::Qso& qso) {
    try {
        return qrz_receipt_fingerprint(qso);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Whether the contact's view still holds the chosen copy, by fingerprint.
bool unchanged(const model::QsoView& view, const std::optional<std::string>& chosen) {
    // A contact with no current copy any more gives null here and counts as changed.
    const model::Qso* now = model::current_qso(view);
    return now && fingerprint_or_none(*now) == chosen;
}

// Live contacts per ContactKey, kept up to date from the views' change
// feed: a check before each receipt reads only what changed since the last
// one, not the whole log again. The keys are the contacts' own fields, which
// the confirmation overlay leaves alone, so the rows are read as stored.
class LiveKeys {
public:
    explicit LiveKeys(store::Connection& connection) : connection_(connection) { reload(); }

    // Looks the key up with find, since operator[] would add a zero entry for each unknown key
    // asked about.
    std::size_t count(const ContactKey& key) const {
        const auto it = counts_.find(key);
        return it == counts_.end() ? 0 : it->second;
    }

    // Takes in the views written since the last look; a removal (a new
    // views version) reads everything again.
    void refresh() {
        projection::ViewChanges changes = projection::views_changed_since(connection_, cursor_);
        // The version is compared before any change is applied: the change list cannot express a
        // removal, so applying it to the old counts would keep removed contacts counted.
        if (changes.version != version_) return reload();
        cursor_ = changes.cursor;
        for (const model::QsoView& v : changes.views) set(v.id, model::current_qso(v));
    }

private:
    void reload() {
        counts_.clear();
        by_id_.clear();
        // Cursor 0 reads from the beginning. Cursor and version come from this same read, so the
        // next refresh continues exactly where these counts end.
        projection::ViewChanges all = projection::views_changed_since(connection_, 0);
        cursor_ = all.cursor;
        version_ = all.version;
        for (const model::QsoView& v : all.views) set(v.id, model::current_qso(v));
    }

    void set(const Uuid& id, const model::Qso* qso) {
        const auto it = by_id_.find(id);
        // Takes the contact out of its old key before adding it under the new one. If an edit
        // moves it from a key counted 2 to an unused key, the old count drops to 1 and the new one
        // becomes 1; an edit that keeps the key nets to no change.
        if (it != by_id_.end()) {
            if (--counts_[it->second] == 0) counts_.erase(it->second);
            by_id_.erase(it);
        }
        // A view without a current contact has now been uncounted and stays out.
        if (!qso) return;
        ContactKey key = qrz_contact_key(*qso);
        ++counts_[key];
        by_id_.emplace(id, std::move(key));
    }

    store::Connection& connection_;
    std::map<ContactKey, std::size_t> counts_;
    // The key each contact was last counted under. A change brings only the new contact, so
    // without this the old key's count could not be lowered.
    std::map<Uuid, ContactKey> by_id_;
    std::int64_t cursor_ = 0;
    std::optional<Uuid> version_;
};

struct WindowRun {
    store::Store& store;
    const QrzLogbookService& service;
    // Borrowed from the caller's SecretBytes, which must outlive this run.
    std::string_view key;
    const QrzDeadline& deadline;
    bool upload;
    const std::map<ContactKey, std::size_t>& snapshot;  // the chosen contacts' keys at the start
    LiveKeys& live;
    const CheckClocks& clocks;
    Outcomes& outcomes;

    void insert(const Chosen& c) {
        // Works on a copy, because c.qso must stay whole for the later fingerprint and key
        // comparisons; only the copy loses its extra fields, comment and references.
        model::Qso sent = c.qso;
        sent.fields.clear();
        sent.comment.clear();
        sent.references.clear();
        const std::string adif =
            adif::write_adif(std::span<const model::Qso>(&sent, 1), adif::adif_created_text(clocks.clock->now()));
        qrz_result_error(qrz_request(service, key, "INSERT", FormField{"ADIF", adif}), key);
    }

    // Records the receipt and the confirmation state; the status, or throws
    // the contact's error.
    std::string confirm(const Chosen& c, std::size_t found, std::size_t confirmed) {
        // Checked before the transaction opens, so several matching confirmations leave the stored
        // receipts untouched.
        if (confirmed > 1) throw Error(tr(messages::kSeveralConfirmations));
        const std::optional<std::string> fingerprint = fingerprint_or_none(c.qso);
        {
            // An immediate transaction takes SQLite's write lock up front. No other connection can
            // then change the contact, or add one with the same key, between the two checks below
            // and the receipt write.
            store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
            if (!unchanged(logbooks::load_qso_with_confirmations(store, c.id), fingerprint))
                throw Error(tr(messages::kChangedDuring));
            // Brings the counts up to date under the lock. The snapshot in window dates from the
            // start of the run, and a second contact with this key may have been added during the
            // network calls.
            live.refresh();
            if (live.count(qrz_contact_key(c.qso)) != 1) throw Error(tr(messages::kSecondAppeared));
            // The whole map is read, changed and written back, so the read has to happen inside
            // the transaction or another writer's receipt could be lost.
            ReceiptMap receipts = load_qrz_receipts(store.connection);
            receipts[c.id] =
                Receipt{qrz_receipt_fingerprint(c.qso), confirmed == 1, format_rfc3339_seconds_z(clocks.clock->now())};
            store_qrz_receipts(store.connection, receipts);
            tx.commit();
        }
        const std::string day = qrz_today_date(*clocks.clock);
        if (confirmed == 1)
            qrz_add_confirmation(store, {c.id}, {}, day);
        else
            qrz_add_confirmation(store, {}, {c.id}, day);
        // With no confirmation, the contact is "waiting" if it was just inserted (upload true,
        // found 0) or was already there (found 1). Only a check without upload that found 0 gives
        // "missing".
        if (confirmed == 1) return "confirmed";
        return upload || found == 1 ? "waiting" : "missing";
    }

    // Works in two passes: fetch the window's entries, judge each contact and insert where needed,
    // then fetch the confirmed entries once for all contacts that got through. The second fetch
    // must follow the inserts so that it reflects them.
    void window(const std::vector<Chosen>& group, const DayWindow& w) {
        std::vector<const model::Qso*> contacts;
        for (std::size_t p : w.positions) contacts.push_back(&group[p].qso);
        const QrzDayRange range{format_date(w.first), format_date(w.last), qrz_window_callsign(contacts)};

        std::vector<QrzEntry> present;
        try {
            present = qrz_fetch_by_days(service, key, range, false, deadline);
        } catch (const Error& e) {
            // Without the list of present entries nothing can be judged, so the whole window fails
            // and nothing from it is sent.
            for (std::size_t p : w.positions) fail(outcomes, group[p].id, e.message());
            return;
        }
        std::vector<std::pair<std::size_t, std::size_t>> to_confirm;  // (position, found)
        for (std::size_t p : w.positions) {
            const Chosen& c = group[p];
            const std::size_t found = static_cast<std::size_t>(std::count_if(
                present.begin(), present.end(), [&](const QrzEntry& e) { return qrz_same_contact(c.qso, e); }));
            if (found > 1) {
                fail(outcomes, c.id, tr(messages::kSeveralInQrz));
                continue;
            }
            // The count covers the whole log, not just the selection, so a twin the user did not
            // choose also stops the contact. at() finds the key because the snapshot was built
            // from the same selection.
            if (snapshot.at(qrz_contact_key(c.qso)) != 1) {
                fail(outcomes, c.id, tr(messages::kSeveralInLog));
                continue;
            }
            // A contact QRZ already holds is not inserted again, and a plain check never inserts.
            if (!upload || found == 1) {
                to_confirm.emplace_back(p, found);
                continue;
            }
            try {
                // Reloads the contact right before sending, as it may have been edited since the
                // selection was read.
                if (!unchanged(logbooks::load_qso_with_confirmations(store, c.id), fingerprint_or_none(c.qso)))
                    throw Error(tr(messages::kChanged));
                insert(c);
                // Records found as 0 even though the entry was just inserted; confirm relies on
                // upload being true to report it as "waiting".
                to_confirm.emplace_back(p, 0);
            } catch (const Error& e) {
                fail(outcomes, c.id, e.message());
            }
        }
        if (to_confirm.empty()) return;

        std::vector<QrzEntry> confirmed_entries;
        try {
            confirmed_entries = qrz_fetch_by_days(service, key, range, true, deadline);
        } catch (const Error& e) {
            // Contacts inserted above fail here too: no receipt is written and they are not marked
            // uploaded, so a later run has to look them up again.
            for (const auto& [p, found] : to_confirm) fail(outcomes, group[p].id, e.message());
            return;
        }
        for (const auto& [p, found] : to_confirm) {
            const Chosen& c = group[p];
            try {
                const std::size_t confirmed = static_cast<std::size_t>(
                    std::count_if(confirmed_entries.begin(), confirmed_entries.end(),
                                  [&](const QrzEntry& e) { return qrz_same_contact(c.qso, e); }));
                outcomes[c.id] = Outcome{false, confirm(c, found, confirmed)};
            } catch (const Error& e) {
                fail(outcomes, c.id, e.message());
            }
        }
    }

    // Pairs each start date with the contact's index in the group, which is what the windows'
    // positions refer to. A contact without a readable date fails here and reaches no window.
    void group(const std::vector<Chosen>& group) {
        std::vector<std::pair<Date, std::size_t>> dated;
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (const auto date = qrz_start_date(group[i].qso.start_utc))
                dated.emplace_back(*date, i);
            else
                fail(outcomes, group[i].id, tr(messages::kInvalidDate));
        }
        for (const DayWindow& w : qrz_day_windows(std::move(dated))) window(group, w);
    }
};

}  // namespace

std::vector<QrzContactOutcome> qrz_upload_contacts(store::Store& store, const QrzLogbookService& service,
                                                   std::span<const Uuid> ids, bool upload, const CheckClocks& clocks) {
    // Counts the ids as given, before duplicates are dropped, so 251 copies of one id are refused.
    if (ids.empty() || ids.size() > kMaxChosen) throw Error(std::string(messages::kChooseCount));
    const QrzAccountMap accounts = load_qrz_accounts(store.connection);
    // One deadline is shared by all stations and windows of this call, so time spent on the first
    // group is gone for the later ones.
    const QrzDeadline deadline = QrzDeadline::in(std::chrono::seconds(kUploadDeadlineSeconds), *clocks.monotonic);
    LiveKeys live(store.connection);

    std::vector<Chosen> selection;
    // The set drops duplicates and fixes the id order that the rows follow. Any throw in this loop
    // comes before the first request, so one unfit contact stops the call with nothing sent.
    for (const Uuid& id : std::set<Uuid>(ids.begin(), ids.end())) {
        const model::QsoView view = logbooks::load_qso_with_confirmations(store, id);
        if (!model::is_live(view)) throw Error(tr(messages::kResolveFirst));
        const model::Qso* qso = model::current_qso(view);
        if (!qso) throw Error(std::string(messages::kNoQso));
        selection.push_back(Chosen{id, *qso});
    }
    std::map<ContactKey, std::size_t> snapshot;
    for (const Chosen& c : selection) {
        ContactKey key = qrz_contact_key(c.qso);
        // Counts are frozen here for the early check in window, while live itself moves on with
        // each refresh. Chosen contacts that share a key share one entry.
        const std::size_t count = live.count(key);
        snapshot.emplace(std::move(key), count);
    }

    std::map<std::string, std::vector<Chosen>> groups;
    for (const Chosen& c : selection) groups[ascii_upper(c.qso.station_callsign)].push_back(c);

    Outcomes outcomes;
    for (const auto& [station, group] : groups) {
        const auto account = accounts.find(station);
        if (account == accounts.end()) {
            for (const Chosen& c : group)
                fail(outcomes, c.id, fmt::format(fmt::runtime(messages::kAddKeyFor), station));
            continue;
        }
        SecretBytes key;
        try {
            key = store.identity_store->load(account->second.secret);
        } catch (const Error& e) {
            for (const Chosen& c : group) fail(outcomes, c.id, e.message());
            continue;
        }
        if (!is_valid_utf8(key.text())) {
            for (const Chosen& c : group) fail(outcomes, c.id, tr(messages::kCannotReadKey));
            continue;
        }
        // The run borrows key, which lives until the end of this loop pass, and adds its results
        // to the shared outcomes.
        WindowRun{store, service, key.text(), deadline, upload, snapshot, live, clocks, outcomes}.group(group);
    }

    // Keeps only contacts QRZ is known to hold; "missing" and failed ones stay unmarked. The two
    // words must match what confirm returns.
    std::vector<Uuid> held;
    for (const auto& [id, outcome] : outcomes)
        if (!outcome.failed && (outcome.text == "waiting" || outcome.text == "confirmed")) held.push_back(id);
    qrz_mark_uploaded(store, held, qrz_today_date(*clocks.clock));

    std::vector<QrzContactOutcome> rows;
    for (const Chosen& c : selection) {
        const auto it = outcomes.find(c.id);
        // A contact that ended up without an outcome still gets a row, as an error, so the reply
        // has one row for each selected contact.
        if (it == outcomes.end())
            rows.push_back({c.id, c.qso.call, "error", tr(messages::kNotChecked)});
        else if (it->second.failed)
            rows.push_back({c.id, c.qso.call, "error", it->second.text});
        else
            rows.push_back({c.id, c.qso.call, it->second.text, std::nullopt});
    }
    return rows;
}

std::vector<QrzContactOutcome> qrz_send_missing(store::Store& store, const QrzLogbookService& service,
                                                std::span<const Uuid> ids, const CheckClocks& clocks) {
    std::vector<QrzContactOutcome> rows;
    // 600 ids go as 250, 250 and 100, each batch with its own deadline. An empty list skips the
    // loop and returns no rows, whereas qrz_upload_contacts would throw on it.
    for (std::size_t at = 0; at < ids.size(); at += kMaxChosen) {
        auto batch =
            qrz_upload_contacts(store, service, ids.subspan(at, std::min(kMaxChosen, ids.size() - at)), true, clocks);
        rows.insert(rows.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
    return rows;
}

}  // namespace korvale::qrz
