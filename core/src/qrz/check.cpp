/*
 * Compares the local log with every connected QRZ logbook and records the result. Both qrz_compare
 * overloads go through compare_log and differ only in where the local views come from. For each
 * account it asks for STATUS, fetches the entries, finds the confirmed ones and hands the book to
 * classify_qrz_logbook, which gathers its findings in one CheckContext shared by all accounts.
 * Receipts, confirmations and upload marks are written only after the last account, so the network
 * exchanges of the loop hold no write transaction.
 */
#include "qrz/check.hpp"

#include <algorithm>
#include <functional>

#include "base/text.hpp"
#include "logbooks/view_queries.hpp"
#include "model/callsign.hpp"
#include "model/view.hpp"
#include "qrz/accounts.hpp"
#include "qrz/check_messages.hpp"
#include "qrz/classify.hpp"
#include "qrz/confirmations.hpp"
#include "qrz/errors.hpp"
#include "qrz/fetch.hpp"
#include "qrz/fingerprint.hpp"
#include "qrz/import.hpp"
#include "qrz/marks.hpp"
#include "qrz/receipts.hpp"
#include "qrz/reply.hpp"
#include "store/sqlite.hpp"

namespace korvale::qrz {

using namespace text;

namespace {

constexpr std::size_t kProbeValueLimit = 120;
constexpr std::size_t kCallLookupPages = 4;

// The first n characters (code points) of the text.
std::string day_after(Date d) { return format_date(civil_from_days(days_from_civil(d.year, d.month, d.day) + 1)); }

// The ContactKeys of the entries QRZ marks confirmed, when every entry
// carries the status; none when one does not.
std::optional<ContactKeySet> status_confirmed_keys(const std::vector<QrzEntry>& entries) {
    // An engaged but empty result means that every entry had a status and none was confirmed; the
    // caller then makes no second fetch. A single entry without the field makes the whole answer
    // unusable.
    ContactKeySet keys;
    for (const QrzEntry& e : entries) {
        const auto status = e.fields.find("APP_QRZLOG_STATUS");
        if (status == e.fields.end()) return std::nullopt;
        const std::string_view s = trim(status->second);
        if (s == "C" || s == "c") keys.insert(qrz_contact_key(e));
    }
    return keys;
}

// Owns the key bytes; text() is a view into them and must not outlive this object.
struct AccountKey {
    SecretBytes bytes;
    std::string_view text() const noexcept { return bytes.text(); }
};

AccountKey read_key(platform::IdentityStore& secure_storage, const Account& account) {
    AccountKey key{secure_storage.load(account.secret)};
    if (!is_valid_utf8(key.text())) throw Error(tr(messages::kCannotReadKey));
    return key;
}

}  // namespace

std::uint64_t qrz_status_count(std::optional<std::string_view> value) {
    if (!value) return 0;
    std::string_view s = trim(*value);
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return 0;
    std::uint64_t n = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return 0;
        const std::uint64_t digit = static_cast<std::uint64_t>(ch - '0');
        // Tests before multiplying, so n cannot wrap. 18446744073709551615 passes, while a last
        // digit of 6 instead of 5 exceeds the limit and gives 0.
        if (n > (UINT64_MAX - digit) / 10) return 0;
        n = n * 10 + digit;
    }
    return n;
}

std::string qrz_fetch_probe(const QrzLogbookService& service, std::string_view key, std::string_view option) {
    try {
        const QrzReply reply = qrz_request(service, key, "FETCH", FormField{"OPTION", option});
        std::string line;
        for (const auto& [name, value] : reply) {
            if (name == "ADIF") continue;
            if (!line.empty()) line += ", ";
            line += name;
            line += '=';
            // The key is hidden before the cut; a key lying across the 120th character would
            // otherwise leave a fragment that no longer matches.
            line += text::first_characters(qrz_redact_key(value, key), kProbeValueLimit);
        }
        return line;
    } catch (...) {
        return qrz_redact_key(current_error().full_text(), key);
    }
}

namespace {

// The check over the log that read_log gives, read once the accounts are
// known: without one nothing of the log is read.
std::pair<QrzCheckReport, QrzCheckState> compare_log(store::Store& store, const QrzLogbookService& service,
                                                     const CheckClocks& clocks,
                                                     const std::function<QrzLocalLog()>& read_log) {
    const QrzAccountMap accounts = load_qrz_accounts(store.connection);
    if (accounts.empty()) throw Error(tr(messages::kConnectFirst));
    // One deadline covers all accounts and their lookups together; it does not start anew for each
    // logbook.
    const QrzDeadline deadline = QrzDeadline::in(std::chrono::seconds(kCheckDeadlineSeconds), *clocks.monotonic);

    QrzLocalLog log = read_log();
    CheckContext c = qrz_check_context(std::move(log.live_ids), std::move(log.live), log.trashed);
    c.fingerprint = qrz_receipt_fingerprint;
    QrzCheckReport& r = c.report;
    // The account map is keyed by upper-case callsigns, hence the conversion. Contacts counted
    // here belong to no connected logbook.
    for (const model::Qso& q : c.live)
        if (!accounts.contains(ascii_upper(q.station_callsign))) ++r.other_station;

    const Date today = date_of(clocks.clock->now());
    const std::string today_text = format_date(today);
    for (const auto& [call, account] : accounts) {
        const AccountKey key = read_key(*store.identity_store, account);
        r.books.push_back(call);
        const QrzReply status = qrz_request(service, key.text(), "STATUS");
        qrz_result_error(status, key.text());
        const auto count_field = status.find("COUNT");
        const std::uint64_t count = qrz_status_count(
            count_field == status.end() ? std::nullopt : std::optional<std::string_view>(count_field->second));
        r.expected += count;

        const std::string first_day = qrz_date_field(status, "START_DATE").value_or("1900-01-01");
        std::string last_day = day_after(today);
        // The range normally ends tomorrow. An END_DATE of today or later replaces that, even when
        // it is today itself; an earlier one is ignored.
        if (auto end = qrz_date_field(status, "END_DATE"); end && *end >= today_text) last_day = *end;
        std::string prefix = "BETWEEN:" + first_day + "+" + last_day + ",";

        QrzFetchResult fetched = qrz_fetch_pages(service, key.text(), prefix, "ALL", call, kCheckPageBudget, deadline);
        // QRZ reports contacts but the dated query gave nothing, not even unreadable rows, so the
        // fetch is repeated without range or status. The emptied prefix stays in force for the
        // CONFIRMED fetch below.
        if (count > 0 && fetched.entries.empty() && fetched.unreadable.empty()) {
            prefix.clear();
            fetched = qrz_fetch_pages(service, key.text(), prefix, std::nullopt, call, kCheckPageBudget, deadline);
            if (fetched.entries.empty() && fetched.unreadable.empty()) {
                // Both query forms are probed for the error text. A probe returns its failure as
                // text, so it cannot replace the error thrown here.
                const std::string ranged = qrz_fetch_probe(
                    service, key.text(), "BETWEEN:" + first_day + "+" + last_day + ",MAX:250,AFTERLOGID:0,STATUS:ALL");
                const std::string unranged = qrz_fetch_probe(service, key.text(), "MAX:250,AFTERLOGID:0");
                throw Error(format(messages::kReturnedNone, call, count, ranged, unranged));
            }
        }
        r.remote += fetched.entries.size();
        r.unreadable += fetched.unreadable.size();
        // Only the list is capped per book; the count above includes every unreadable row.
        for (std::size_t i = 0; i < fetched.unreadable.size() && i < kUnreadableCapPerBook; ++i)
            r.unreadable_list.push_back(UnreadableRow{fetched.unreadable[i].first, fetched.unreadable[i].second});

        AccountBook book{call, std::move(fetched.entries), {}};
        if (!book.entries.empty()) {
            // The status fields of the entries already fetched settle the confirmations where
            // possible. Otherwise a further fetch asks QRZ for the confirmed entries alone.
            if (auto keys = status_confirmed_keys(book.entries)) {
                book.confirmed = std::move(*keys);
            } else {
                for (const QrzEntry& e :
                     qrz_fetch_pages(service, key.text(), prefix, "CONFIRMED", call, kCheckPageBudget, deadline)
                         .entries)
                    book.confirmed.insert(qrz_contact_key(e));
            }
        }
        const CallLookup lookup = [&](const model::Qso& contact) -> std::optional<std::vector<QrzEntry>> {
            try {
                return qrz_fetch_pages(service, key.text(), "CALL:" + model::base_callsign(contact.call) + ",",
                                       std::nullopt, call, kCallLookupPages, deadline)
                    .entries;
            } catch (const Error&) {
                // No value means that the lookup failed, as distinct from an empty list, which
                // means that QRZ returned no entry for the call.
                return std::nullopt;
            }
        };
        classify_qrz_logbook(c, std::move(book), lookup);
    }

    r.matched = c.receipts.size();
    for (const auto& [id, pair] : c.receipts) r.confirmed += pair.confirmed;

    std::vector<Uuid> uploaded, confirmed, withdrawn;
    // Near matches get an upload mark but no receipt; exact pairs get both.
    for (const ReviewRow& row : r.near) uploaded.push_back(row.id);
    {
        // Immediate takes the write lock before the receipts are read, so no other writer can
        // change them between this load and the store below.
        store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
        ReceiptMap receipts = load_qrz_receipts(store.connection);
        const std::string checked_at = format_rfc3339_seconds_z(clocks.clock->now());
        for (const auto& [id, pair] : c.receipts) {
            const auto old = receipts.find(id);
            // Must run before the assignment below, which overwrites the old receipt this compares
            // with. Receipts of contacts not paired in this run stay in the map unchanged.
            r.newly_confirmed +=
                qrz_newly_confirmed(old == receipts.end() ? nullptr : &old->second, pair.fingerprint, pair.confirmed);
            uploaded.push_back(id);
            (pair.confirmed ? confirmed : withdrawn).push_back(id);
            receipts[id] = Receipt{pair.fingerprint, pair.confirmed, checked_at};
        }
        store_qrz_receipts(store.connection, receipts);
        tx.commit();
    }
    const std::string day = qrz_today_date(*clocks.clock);
    qrz_add_confirmation(store, confirmed, withdrawn, day);
    qrz_mark_uploaded(store, uploaded, day);

    // Newest first, with equal starts left in the order found. Sorting comes before the cap, so
    // the report shows the latest entries.
    std::stable_sort(c.qrz_only.begin(), c.qrz_only.end(),
                     [](const QrzEntry& a, const QrzEntry& b) { return a.start_utc > b.start_utc; });
    r.not_in_log_count = c.qrz_only.size();
    for (std::size_t i = 0; i < c.qrz_only.size() && i < kQrzOnlyRowCap; ++i)
        r.not_in_log.push_back(qrz_compare_row(c.qrz_only[i]));
    // The report carries at most kQrzOnlyRowCap rows, but the state keeps the full sorted list, so
    // a later import is not bound by that cap.
    return {std::move(c.report), QrzCheckState{std::move(c.qrz_only), std::move(c.spares)}};
}

}  // namespace

std::pair<QrzCheckReport, QrzCheckState> qrz_compare(store::Store& store, const QrzLogbookService& service,
                                                     const CheckClocks& clocks) {
    return compare_log(store, service, clocks, [&] {
        const std::vector<model::QsoView> views = logbooks::current_qso_views(store);
        return qrz_local_log(store, views);
    });
}

std::pair<QrzCheckReport, QrzCheckState> qrz_compare(store::Store& store, std::span<const model::SharedView> views,
                                                     const QrzLogbookService& service, const CheckClocks& clocks) {
    return compare_log(store, service, clocks, [&] { return qrz_local_log(store, views); });
}

}  // namespace korvale::qrz
