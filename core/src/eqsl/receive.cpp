/*
 * Downloads and parses the inbox of each account first, and only then reads the log's contacts and
 * matches all cards against them in one call. The matcher's outcomes line up with the cards by
 * index, and a paired outcome carries an index into the contacts, so neither list may change while
 * the result is built. Each card ends up as unpaired, ambiguous, already received or confirmed.
 * The confirmed ones gather as corrections keyed by contact id and are written together at the
 * end.
 */
#include "eqsl/receive.hpp"

#include <algorithm>
#include <map>

#include "adif/tokenizer.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "eqsl/accounts.hpp"
#include "eqsl/messages.hpp"
#include "eqsl/pending.hpp"
#include "logbooks/batches.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"

namespace korvale::eqsl {

using confirmation_match::KeyLevel;
using confirmation_match::MatchOutcome;

namespace {

// Tests the shape only: 20240507 passes, while 2024-05-07 (ten characters) and an empty string do
// not. The calendar is not checked.
bool eight_digits(std::string_view s) {
    return s.size() == 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// The key function handed to match_records. Strict and relaxed keys differ in the call alone;
// station, band and mode are built the same way at both levels.
confirmation_match::RecordKey eqsl_card_key(const model::Qso& contact, KeyLevel level) {
    const std::string call = text::ascii_upper(text::trim(contact.call));
    const std::string mode = text::ascii_upper(text::trim(contact.mode));
    const std::string submode = text::ascii_upper(text::trim(contact.submode));
    std::string shown = mode;
    // Sideband is settled before the submode is looked at, so SSB with submode USB stays SSB and
    // still equals a plain SSB or LSB record. Elsewhere a submode replaces the mode: MFSK with FT4
    // gives FT4, and FT8 with no submode gives FT8.
    if (mode == "USB" || mode == "LSB" || mode == "SSB")
        shown = "SSB";
    else if (!submode.empty())
        shown = submode;
    return {eqsl_account_key(contact.station_callsign), level == KeyLevel::strict ? call : model::base_callsign(call),
            model::band_key(contact.band), shown};
}

void make_eqsl_cards(std::vector<model::Qso> contacts, const std::vector<bool>& minutes_only, std::string_view user,
                     std::vector<EqslCard>& cards) {
    // minutes_only runs parallel to contacts by index; a contact past its end counts as having a
    // full time.
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        // Whatever station the file gave is replaced by the account's user name, so the station
        // part of the card's key is that account's key.
        contacts[i].station_callsign = std::string(user);
        cards.push_back({std::move(contacts[i]), i < minutes_only.size() && minutes_only[i]});
    }
}

std::vector<MatchOutcome> match_eqsl_cards(std::span<const EqslCard> cards,
                                           std::span<const confirmation_match::MatchingContact> contacts,
                                           std::int64_t window) {
    return confirmation_match::match_records(cards, contacts, window, eqsl_card_key);
}

confirmations::EqslReceiveResult eqsl_receive(store::Store& store, const EqslService& service, std::string_view today,
                                              const store::ProgressFn& progress) {
    return eqsl_receive(store, service, today, progress, confirmation_match::stored_log_contacts(store));
}

confirmations::EqslReceiveResult eqsl_receive(store::Store& store, const EqslService& service, std::string_view today,
                                              const store::ProgressFn& progress,
                                              const confirmation_match::LogContacts& log_contacts) {
    // Checked before a password is loaded or a request goes out, so a store without accounts fails
    // at once.
    const Accounts accounts = load_eqsl_accounts(store.connection);
    if (accounts.empty()) throw Error(tr(messages::kAddAccount));

    std::vector<EqslCard> cards;
    for (const auto& [user, account] : accounts) {
        std::string file;
        {
            // The inner block ends the password's lifetime once the inbox has arrived, before the
            // file is parsed.
            const SecretBytes password = load_eqsl_password(store, account);
            file = service.eqsl_inbox_request(user, password.text(), account.nickname);
        }
        // An account whose inbox holds no cards gives empty text; it is passed over and the next
        // account goes on.
        if (text::trim(file).empty()) continue;
        // Read under the account key: a listener's user name may hold a dash
        // that a contact's station callsign may not, and every card would be
        // dropped. The cards take the user name itself right after.
        adif::AdifRead read = adif::tokenize_adif(file, eqsl_account_key(user), false);
        make_eqsl_cards(std::move(read.contacts), read.four_digit_times, user, cards);
    }

    // Fetched once, after the last download, so a failed request costs no reading of the log. The
    // heads used in the corrections below come from this same reading.
    const std::vector<confirmation_match::MatchingContact> contacts = log_contacts();
    const std::vector<MatchOutcome> outcomes = match_eqsl_cards(cards, contacts, confirmation_match::kEqslWindow);
    std::string day(today);
    // Brings today into the form of the ADIF date field: 2024-05-07 becomes 20240507.
    std::erase(day, '-');

    confirmations::EqslReceiveResult result;
    result.cards = cards.size();
    // Keyed by contact id so that two cards for one contact cannot put two corrections for it into
    // the batch.
    std::map<Uuid, logbooks::Correction> corrections;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const model::Qso& card = cards[i].qso;
        const MatchOutcome& outcome = outcomes[i];
        if (outcome.kind == MatchOutcome::Kind::unpaired) {
            result.unpaired.push_back(confirmations::unpaired_row(card));
            continue;
        }
        if (outcome.kind == MatchOutcome::Kind::candidates) {
            result.ambiguous.push_back(
                confirmation_match::ambiguous_review_row(card, outcome.candidates, outcome.total, contacts));
            continue;
        }
        // Reached only when the outcome is neither unpaired nor candidates, which is when
        // outcome.contact is used as an index.
        const confirmation_match::MatchingContact& contact = contacts[outcome.contact];
        const std::string received = text::ascii_upper(text::trim(model::extra_field(contact.qso, "EQSL_QSL_RCVD")));
        // Y and V both count as received. The first card for a contact wins: if two cards in this
        // run pair with the same unconfirmed contact, confirmed rises by one and already by one,
        // and the second card's date and grade are not used.
        if (received == "Y" || received == "V" || corrections.contains(contact.id)) {
            ++result.already;
            continue;
        }
        model::Qso confirmed = contact.qso;
        const std::string card_date(model::extra_field(card, "EQSL_QSLRDATE"));
        confirmed.fields.insert_or_assign(std::string("EQSL_QSL_RCVD"), std::string("Y"));
        confirmed.fields.insert_or_assign(std::string("EQSL_QSLRDATE"), eight_digits(card_date) ? card_date : day);
        // A grade the contact checks would refuse is left out: it would fail
        // the whole batch now and on every later run, the inbox being whole.
        const std::string grade = text::ascii_upper(text::trim(model::extra_field(card, "EQSL_AG")));
        if (!grade.empty()) {
            // The grade is tried on a copy, so when validation refuses it the confirmed contact
            // keeps its Y and date, and whatever grade it had before.
            model::Qso graded = confirmed;
            graded.fields.insert_or_assign(std::string("EQSL_AG"), grade);
            if (model::validate_qso(graded)) confirmed = std::move(graded);
        }
        // A relaxed match is still confirmed; the row only lists it for the operator as well, so
        // loose overlaps confirmed and must not be added to it.
        if (outcome.level == KeyLevel::relaxed)
            result.loose.push_back(confirmations::eqsl_loose_row(card, contact.qso));
        corrections.emplace(contact.id,
                            logbooks::Correction{contact.id, contact.heads, model::put_change(std::move(confirmed))});
    }

    // The stable sort keeps rows with equal start times in the order their cards were downloaded.
    const auto newest_first = [](const auto& a, const auto& b) { return a.start_utc > b.start_utc; };
    std::stable_sort(result.unpaired.begin(), result.unpaired.end(), newest_first);
    std::stable_sort(result.loose.begin(), result.loose.end(), newest_first);

    if (!corrections.empty()) {
        std::vector<logbooks::Correction> batch;
        // Only the values are moved out. The map keeps its entries, so its size below is still the
        // number of contacts confirmed.
        for (auto& [id, correction] : corrections) batch.push_back(std::move(correction));
        logbooks::correct_qsos_batch(store, std::move(batch), progress);
    }
    result.confirmed = corrections.size();
    return result;
}

}  // namespace korvale::eqsl
