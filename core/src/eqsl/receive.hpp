#pragma once
// Receiving eQSL cards: every account's inbox is downloaded, each card is
// paired with the one contact it confirms, and those contacts are marked
// received in one batch at the end. A card that finds no contact, or
// several, is reported for the operator to decide, never guessed. Any
// failure before the batch writes nothing.
#include <span>
#include <string_view>
#include <vector>

#include "confirmation_match/match.hpp"
#include "confirmations/replies.hpp"
#include "eqsl/service.hpp"
#include "model/qso.hpp"
#include "store/store.hpp"
#include "store/verify.hpp"

namespace korvale::eqsl {

using EqslCard = confirmation_match::DownloadedRecord;

// Station (the account key), worked call (strict: trimmed, upper case;
// relaxed: its base callsign), band in lower case, and the mode with USB,
// LSB and SSB as one, the submode standing for the mode when there is one.
confirmation_match::RecordKey eqsl_card_key(const model::Qso& contact, confirmation_match::KeyLevel level);

// The contacts of one inbox file as cards of the account user, appended.
void make_eqsl_cards(std::vector<model::Qso> contacts, const std::vector<bool>& minutes_only, std::string_view user,
                     std::vector<EqslCard>& cards);

std::vector<confirmation_match::MatchOutcome> match_eqsl_cards(
    std::span<const EqslCard> cards, std::span<const confirmation_match::MatchingContact> contacts,
    std::int64_t window);

// today is YYYY-MM-DD (UTC), the date written when a card has no received
// date of its own.
confirmations::EqslReceiveResult eqsl_receive(store::Store& store, const EqslService& service, std::string_view today,
                                              const store::ProgressFn& progress);
// As above, pairing the cards with the contacts `contacts` gives.
confirmations::EqslReceiveResult eqsl_receive(store::Store& store, const EqslService& service, std::string_view today,
                                              const store::ProgressFn& progress,
                                              const confirmation_match::LogContacts& contacts);

}  // namespace korvale::eqsl
