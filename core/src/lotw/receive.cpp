/*
 * Downloads the LoTW report of each stored account, pairs the records with the log's contacts and
 * writes the confirmations. lotw_receive takes one snapshot of the accounts; download_account
 * appends each account's records to a Gathered, and a throw there ends the run before anything is
 * written. The records are then matched together, sorted into review lists or pending corrections,
 * and the corrections stored as one batch. advance_sinces runs last, so a failed batch leaves the
 * download points alone and the next run asks from the same points again.
 */
#include "lotw/receive.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>
#include <vector>

#include "adif/tokenizer.hpp"
#include "base/error.hpp"
#include "base/secret.hpp"
#include "base/text.hpp"
#include "confirmation_match/match.hpp"
#include "logbooks/batches.hpp"
#include "lotw/accounts.hpp"
#include "lotw/receive_messages.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::lotw {

namespace {

using confirmation_match::DownloadedRecord;
using confirmation_match::KeyLevel;
using confirmation_match::MatchingContact;
using confirmation_match::MatchOutcome;
using confirmations::LotwReceiveResult;

// Both needles are lower-case and begin with "<", as find_ascii_ci requires.
constexpr std::string_view kHeaderEnd = "<eoh>";
constexpr std::string_view kStampField = "<app_lotw_lastqsl:";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first place of a lower-case needle in text, ASCII letters of the
// text compared without case; reports run to 128 MiB, so nothing is copied.
std::size_t find_ascii_ci(std::string_view text, std::string_view needle) {
    // Without this return the subtraction below would wrap around for a text shorter than the
    // needle.
    if (needle.size() > text.size()) return std::string_view::npos;
    // The last place where the needle still fits. npos is larger, so the loop also ends when find
    // gives up, and text[i + j] stays in range.
    const std::size_t last = text.size() - needle.size();
    // the needle starts with a character that has no case
    for (std::size_t i = text.find(needle[0]); i <= last; i = text.find(needle[0], i + 1)) {
        std::size_t j = 1;
        while (j < needle.size() && lower(text[i + j]) == needle[j]) ++j;
        if (j == needle.size()) return i;
    }
    return std::string_view::npos;
}

// One optional "+", then decimal digits only, within 64 bits.
std::optional<std::uint64_t> read_length(std::string_view s) {
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops quietly at the first non-digit, so "12x" would read as 12 without the end
    // check; a value past 64 bits sets ec.
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

bool is_eight_digits(std::string_view s) {
    return s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The stamp of a header, the text before the first "<eoh>".
std::optional<std::string> stamp_of_header(std::string_view header) {
    const std::size_t field = find_ascii_ci(header, kStampField);
    if (field == std::string_view::npos) return std::nullopt;
    // In "<APP_LoTW_LASTQSL:19>2024-05-01 12:30:00" the specifier is "19", close is 20 and the
    // value runs from byte 21 up to 40. Anything after a second colon, as in "19:S", is cut off
    // before the length is read.
    const std::size_t spec_start = field + kStampField.size();
    const std::size_t close = header.find('>', spec_start);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view specifier = header.substr(spec_start, close - spec_start);
    const auto length = read_length(text::trim(specifier.substr(0, specifier.find(':'))));
    if (!length) return std::nullopt;
    const std::size_t value_start = close + 1;
    // Compared by subtraction, since value_start plus a length near 2^64 would wrap around; past
    // this check the cast loses nothing.
    if (*length > header.size() - value_start) return std::nullopt;
    const std::size_t value_end = value_start + static_cast<std::size_t>(*length);
    // The length counts bytes and may end inside a multi-byte character; such a stamp is refused,
    // not cut.
    if (!text::is_char_boundary(header, value_end)) return std::nullopt;
    const std::string_view value = text::trim(header.substr(value_start, value_end - value_start));
    if (value.empty() || value.size() > 19) return std::nullopt;
    return std::string(value);
}

// What the downloads of all accounts gave. records and sinces grow together, so one index means
// the same record in both. The since pointers lead into the Accounts map held by lotw_receive,
// which must outlive this and stay unchanged.
struct Gathered {
    std::vector<DownloadedRecord> records;
    std::vector<const std::string*> sinces;  // per record: the stored since sent, or null
    std::vector<std::string> unreadable;
    std::map<std::string, std::string> stamps;  // by login
};

void download_account(const LotwReportService& service, store::Store& store, const std::string& login,
                      const Account& account, bool everything, Gathered& out) {
    // Wipes itself on every way out of this account's turn.
    const SecretBytes password = store.identity_store->load(account.secret);
    if (const auto bad = text::validate_utf8(password.text())) throw Error(text::utf8_error_text(*bad));
    // With everything set, or no stored point, the default date is asked for and the records get a
    // null since, so none of them can count as stale.
    const bool from_since = !everything && !account.since.empty();
    const std::string report = service.lotw_report_request(
        login, password.text(), from_since ? std::string_view(account.since) : kDefaultSince);

    const std::size_t header_end = find_ascii_ci(report, kHeaderEnd);
    // The service hands back any 2xx body, so a reply without a header end is taken as a refused
    // login.
    if (header_end == std::string::npos) throw Error(format(messages::kLoginRefused, login));
    // Cut before "<eoh>", so an overlong length cannot reach into the records. An account without
    // a readable stamp gets no entry and keeps its download point.
    if (auto stamp = stamp_of_header(std::string_view(report).substr(0, header_end)))
        out.stamps[login] = std::move(*stamp);

    adif::AdifRead read = adif::tokenize_adif(report, login, false);
    for (const adif::SkippedRecord& skipped : read.skipped) {
        out.unreadable.push_back(skipped.call && !skipped.call->empty() ? *skipped.call + ": " + skipped.reason
                                                                        : skipped.reason);
    }
    for (std::size_t i = 0; i < read.contacts.size(); ++i) {
        // four_digit_times may be shorter than contacts; a record past its end gets false.
        const bool minutes_only = i < read.four_digit_times.size() && read.four_digit_times[i];
        out.records.push_back({std::move(read.contacts[i]), minutes_only});
        out.sinces.push_back(from_since ? &account.since : nullptr);
    }
}

// Moves the download points inside one write transaction over the map as
// it is now, so that an account set, replaced or cleared while the reports
// were downloaded keeps that change: only an account that still holds the
// password entry it was downloaded with moves.
void advance_sinces(store::Connection& connection, const Accounts& downloaded,
                    const std::map<std::string, std::string>& stamps) {
    store::Transaction tx(connection, store::Transaction::Kind::immediate);
    Accounts now = load_lotw_accounts(connection);
    bool changed = false;
    for (const auto& [login, stamp] : stamps) {
        const auto it = now.find(login);
        // at cannot throw here, because stamps holds only logins taken from downloaded.
        if (it == now.end() || it->second.secret != downloaded.at(login).secret) continue;
        // Compared as bytes and only moved forward: "2024-05-01 12:30:00" is greater than a plain
        // "2024-05-01", while an older stamp from a full download changes nothing.
        if (stamp > it->second.since) {
            it->second.since = stamp;
            changed = true;
        }
    }
    if (changed) store::put_meta(connection, store::meta_key::lotw_accounts, now);
    tx.commit();
}

}  // namespace

std::optional<std::string> lotw_last_qsl_stamp(std::string_view report) {
    const std::size_t header_end = find_ascii_ci(report, kHeaderEnd);
    if (header_end == std::string_view::npos) return std::nullopt;
    return stamp_of_header(report.substr(0, header_end));
}

LotwReceiveResult lotw_receive(store::Store& store, const LotwReportService& service, std::string_view today,
                               bool everything, const store::ProgressFn& progress) {
    return lotw_receive(store, service, today, everything, progress, confirmation_match::stored_log_contacts(store));
}

LotwReceiveResult lotw_receive(store::Store& store, const LotwReportService& service, std::string_view today,
                               bool everything, const store::ProgressFn& progress,
                               const confirmation_match::LogContacts& log_contacts) {
    // Kept to the end of the call: gathered.sinces points into it, and advance_sinces compares its
    // password entries with the stored ones.
    const Accounts accounts = load_lotw_accounts(store.connection);
    if (accounts.empty()) throw Error(tr(messages::kNoAccount));

    Gathered gathered;
    for (const auto& [login, account] : accounts)
        download_account(service, store, login, account, everything, gathered);

    // Asked for after the downloads, which can take minutes, so that the contacts are as recent as
    // possible. outcome.contact is an index into this vector, so its order must not change.
    const std::vector<MatchingContact> contacts = log_contacts();
    const std::vector<MatchOutcome> outcomes =
        confirmation_match::match_lotw_records(gathered.records, contacts, confirmation_match::kLotwWindow);

    std::string compact_today(today);
    std::erase(compact_today, '-');

    LotwReceiveResult result;
    result.unreadable = std::move(gathered.unreadable);
    result.confirmations = gathered.records.size();
    std::uint64_t set_aside = 0;
    // At most one correction per contact, keyed by its id; the first record matched to it wins.
    std::map<Uuid, logbooks::Correction> pending;

    for (std::size_t r = 0; r < gathered.records.size(); ++r) {
        const model::Qso& record = gathered.records[r].qso;
        const MatchOutcome& outcome = outcomes[r];
        const std::string* since = gathered.sinces[r];
        const auto rxqsl = record.fields.find("APP_LOTW_RXQSL");
        // Stale means received at or before the point asked from, compared as text: with a since
        // of "2024-05-01 12:30:00", a record with that same stamp is stale. This steers only the
        // counts and the unpaired list; a stale record can still confirm a contact or be
        // ambiguous.
        const bool stale =
            since && rxqsl != record.fields.end() && text::trim(rxqsl->second) <= std::string_view(*since);

        switch (outcome.kind) {
            case MatchOutcome::Kind::unpaired:
                if (stale)
                    ++set_aside;
                else
                    result.unpaired.push_back(confirmations::unpaired_row(record));
                break;
            case MatchOutcome::Kind::candidates:
                result.ambiguous.push_back(
                    confirmation_match::ambiguous_review_row(record, outcome.candidates, outcome.total, contacts));
                break;
            case MatchOutcome::Kind::matched: {
                const MatchingContact& contact = contacts[outcome.contact];
                const std::string received =
                    text::ascii_upper(text::trim(model::extra_field(contact.qso, "LOTW_QSL_RCVD")));
                // Without the pending test, a second record for the same contact would miss the
                // already count and could be listed as loose twice.
                if (received == "Y" || received == "V" || pending.contains(contact.id)) {
                    ++(stale ? set_aside : result.already);
                    break;
                }
                model::Qso confirmed = contact.qso;
                confirmed.fields.insert_or_assign("LOTW_QSL_RCVD", std::string("Y"));
                const std::string_view qslrdate = model::extra_field(record, "QSLRDATE");
                // Only the shape is checked: "20240430" is kept, while an empty value or
                // "2024-04-30" gives way to today's date, "2024-05-01" having become "20240501".
                confirmed.fields[std::string("LOTW_QSLRDATE")] =
                    is_eight_digits(qslrdate) ? std::string(qslrdate) : compact_today;
                // A relaxed match is confirmed like any other and also listed, so that the user
                // can look it over.
                if (outcome.level == KeyLevel::relaxed)
                    result.loose.push_back(confirmations::lotw_loose_row(record, contact.qso));
                pending.emplace(contact.id, logbooks::Correction{contact.id, contact.heads,
                                                                 model::put_change(std::move(confirmed))});
                break;
            }
        }
    }
    // Starts from all records and drops the stale ones that brought nothing new: 10 records with 3
    // set aside give 7. A record adds at most one to set_aside, so this cannot wrap below zero.
    result.confirmations -= set_aside;
    result.confirmed = pending.size();

    const auto latest_first = [](const auto& a, const auto& b) { return a.start_utc > b.start_utc; };
    // Stable, so rows with equal start times keep the order of the records.
    std::stable_sort(result.unpaired.begin(), result.unpaired.end(), latest_first);
    std::stable_sort(result.loose.begin(), result.loose.end(), latest_first);

    if (!pending.empty()) {
        std::vector<logbooks::Correction> batch;
        batch.reserve(pending.size());
        for (auto& [id, correction] : pending) batch.push_back(std::move(correction));
        logbooks::correct_qsos_batch(store, std::move(batch), progress);
    }
    // The points move after the batch: moved first, they could make the next run pass over records
    // whose batch had failed. One ambiguous record holds back all accounts, so that it is
    // downloaded again.
    if (!gathered.stamps.empty() && result.ambiguous.empty())
        advance_sinces(store.connection, accounts, gathered.stamps);
    return result;
}

}  // namespace korvale::lotw
