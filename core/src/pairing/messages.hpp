/*
 * Holds the pairing texts for the operator, Polish first and English second; callers use tr() for
 * the operator's text, or `.en` for the English one directly.
 */
#pragma once
// The operator's texts of pairing, each pair once.
#include "base/messages.hpp"

namespace korvale::pairing::messages {

// The answering side.
inline constexpr Message kPairingClosed{"parowanie zamknięte lub limit prób wyczerpany",
                                        "pairing closed or attempt limit reached"};

// The joining side.
inline constexpr Message kAlreadyInLog{"urządzenie już należy do dziennika", "the device already belongs to the log"};
inline constexpr Message kCodeDigits{"kod musi mieć 8 cyfr", "the code must have 8 digits"};
inline constexpr Message kPairingUnavailable{"parowanie niedostępne; otwórz je ponownie na drugim urządzeniu",
                                             "pairing unavailable; open it again on the other device"};
// The joiner reports this through tr(); host_code_steps and spake2_finish throw the `.en` text.
inline constexpr Message kInvalidExchange{"nieprawidłowa wymiana kodu", "invalid code exchange"};
// Follows a host proof that does not match: a mistyped code gives a different key and no error of
// its own, so the two causes cannot be told apart.
inline constexpr Message kWrongCode{"nieprawidłowy kod lub inne urządzenie; sprawdź kod i spróbuj ponownie",
                                    "wrong code or a different device; check the code and try again"};
// Stands for a failed read after the joiner has sent its proof, and for a reply that is not
// `paired`.
inline constexpr Message kRejectedOrLate{"drugie urządzenie odrzuciło parowanie lub upłynął czas",
                                         "the other device rejected pairing or the time ran out"};
inline constexpr Message kNoPermission{"brak uprawnień dla tego urządzenia", "no permission for this device"};
inline constexpr Message kNoHostPermission{"brak uprawnień gospodarza", "no host permission"};
inline constexpr Message kInvitationUsed{
    "zaproszenie zostało już użyte przez inne urządzenie; utwórz nowe na drugim urządzeniu",
    "the invitation was already used by another device; create a new one on the other device"};

}  // namespace korvale::pairing::messages
