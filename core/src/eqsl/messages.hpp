/*
 * Holds the user-facing texts as constants, Polish first and English second in each Message, for
 * tr to choose from when an error is raised. Texts that are the same in both languages are plain
 * string views and do not pass through tr.
 */
#pragma once
// The texts of the eQSL service, each pair once.
#include <string_view>

#include "base/messages.hpp"

namespace korvale::eqsl::messages {

// The exchange.
inline constexpr Message kCannotConnect{"Nie można połączyć się z eQSL. Spróbuj ponownie.",
                                        "Cannot connect to eQSL. Try again."};
// Both languages carry one {} placeholder, so the same argument fills either.
inline constexpr Message kAnsweredError{"eQSL odpowiedział błędem {}.", "eQSL answered with error {}."};
inline constexpr std::string_view kTooLarge = "eQSL answer too large";

// Accounts.
inline constexpr Message kEnterUser{"Podaj nazwę użytkownika eQSL — zwykle to Twój znak.",
                                    "Enter the eQSL user name — usually your callsign."};
// set_eqsl answers with this for an empty password and also for one above 128 bytes.
inline constexpr Message kEnterPassword{"Podaj hasło do eQSL.", "Enter the eQSL password."};
// The limit is written out in both texts and again in set_eqsl, so the three change together.
inline constexpr Message kNicknameTooLong{"QTH nickname może mieć najwyżej 64 znaki.",
                                          "The QTH nickname may have at most 64 characters."};
inline constexpr Message kAddAccount{"Najpierw dodaj konto eQSL w Ustawieniach → Potwierdzenia → eQSL.",
                                     "Add an eQSL account first in Settings → Confirmations → eQSL."};

// What eQSL answered.
inline constexpr Message kLoginRefused{
    "eQSL nie przyjął nazwy użytkownika lub hasła. Sprawdź je w Ustawieniach → Potwierdzenia → eQSL.",
    "eQSL did not accept the user name or password. Check them in Settings → Confirmations → eQSL."};
// Differs from the next message in its last sentence: this one assures that no contact was marked
// as sent.
inline constexpr Message kNotUnderstoodNothingMarked{
    "eQSL odpowiedział czymś, czego korvale nie rozumie. Nic nie oznaczono jako wysłane.",
    "eQSL answered with something korvale does not understand. Nothing was marked as sent."};
// The inbox reader's last resort, for a page that matches none of its known wordings.
inline constexpr Message kNotUnderstoodNothingChanged{
    "eQSL odpowiedział czymś, czego korvale nie rozumie. Nic nie zmieniono.",
    "eQSL answered with something korvale does not understand. Nothing was changed."};
// Thrown when the page announces a built file but no complete link ending in .adi is found.
inline constexpr Message kNoFile{"eQSL nie podał pliku z potwierdzeniami. Spróbuj ponownie za chwilę.",
                                 "eQSL did not give the file of confirmations. Try again in a moment."};
// For a link that resolved but failed the scheme, host, port or login check; one that does not
// resolve gets kCannotConnect.
inline constexpr Message kDisallowedAddress{"eQSL podał niedozwolony adres pliku z potwierdzeniami.",
                                            "eQSL gave a disallowed address for the confirmations file."};
// An error line of the upload answer, as eQSL wrote it; one text in both languages.
inline constexpr std::string_view kErrorLinePrefix = "eQSL: ";

}  // namespace korvale::eqsl::messages
