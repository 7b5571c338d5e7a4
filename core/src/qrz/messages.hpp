/*
 * Holds the texts shown to the user about QRZ exchanges, accounts and fetching as compile-time
 * constants, the Polish text first and the English second. Code such as the reply parser hands a
 * constant to tr and throws the result as an Error. A {} marks a place for an argument.
 */
#pragma once
// The texts of the QRZ logbook service, each pair once.
#include <string_view>

#include "base/messages.hpp"

namespace korvale::qrz::messages {

// The exchange.
inline constexpr Message kCannotConnect{"Nie można połączyć się z QRZ. Spróbuj ponownie.",
                                        "Cannot connect to QRZ. Try again."};
// Both languages carry the same single {}, so the caller passes one argument whichever text is
// picked. A change to one text must keep the placeholders of the other.
inline constexpr Message kHttpError{"QRZ zwrócił błąd HTTP {}.", "QRZ returned HTTP error {}."};
// qrz_request throws this for a reply longer than kReplyLimit, before any parsing.
inline constexpr Message kTooLarge{"Odpowiedź QRZ jest za duża.", "The QRZ response is too large."};
inline constexpr Message kIncomplete{"Niepełna odpowiedź QRZ.", "Incomplete QRZ response."};
inline constexpr Message kResponseEncoding{"Nieprawidłowe kodowanie odpowiedzi QRZ.", "Invalid QRZ response encoding."};

// The reply.
inline constexpr Message kInvalidResponse{"Nieprawidłowa odpowiedź QRZ.", "Invalid QRZ response."};
// For a single field whose bytes are not UTF-8 once form-decoded; parse_qrz_reply attaches the
// exact UTF-8 error as the cause.
inline constexpr Message kInvalidEncoding{"Nieprawidłowe kodowanie QRZ.", "Invalid QRZ encoding."};
// Names are compared after upper-casing, so "Result" and "RESULT" in one reply count as a repeat.
inline constexpr Message kRepeatedField{"Powtórzone pole odpowiedzi QRZ.", "Repeated QRZ response field."};

// Refusals. kKeyNotRecognised takes the logbook site's host name.
inline constexpr Message kNoResult{"QRZ odpowiedział bez wyniku. Spróbuj ponownie.",
                                   "QRZ answered without a result. Try again."};
// Neighbouring literals are joined without a separator, so the space at the end of a line is part
// of the sentence and must stay.
inline constexpr Message kKeyNotRecognised{
    "QRZ nie rozpoznał klucza. Skopiuj klucz API z ustawień dziennika na {} \u2014 to nie jest hasło do QRZ ani "
    "klucz wyszukiwania XML.",
    "QRZ did not recognise the key. Copy the API key from the logbook settings at {} \u2014 it is not your QRZ "
    "password or XML lookup key."};
inline constexpr Message kRefusedWithReason{
    "QRZ odmówił dostępu ({}). Logbook API wymaga aktywnego abonamentu QRZ (XML lub wyższego) właściciela "
    "dziennika.",
    "QRZ refused access ({}). The Logbook API needs an active QRZ subscription (XML or higher) of the logbook's "
    "owner."};
// The form without an argument: kRefusedWithReason with an empty reason would show a bare "()".
inline constexpr Message kRefused{
    "QRZ odmówił dostępu. Logbook API wymaga aktywnego abonamentu QRZ (XML lub wyższego) właściciela dziennika.",
    "QRZ refused access. The Logbook API needs an active QRZ subscription (XML or higher) of the logbook's owner."};
// The words after the prefix come from the argument and are not translated, so both languages look
// alike.
inline constexpr Message kReason{"QRZ: {}", "QRZ: {}"};
inline constexpr Message kTurnedDown{"QRZ odrzucił zapytanie ({}) i nie podał powodu.",
                                     "QRZ turned the request down ({}) without saying why."};

// Accounts.
inline constexpr Message kEnterCallsign{"Podaj znak dziennika QRZ, łącznie z /P, jeśli go używasz.",
                                        "Enter the QRZ logbook callsign, including /P if you use it."};
inline constexpr Message kEnterKey{"Podaj klucz Logbook API z ustawień dziennika QRZ.",
                                   "Enter the Logbook API key from the QRZ logbook settings."};

// Fetching.
inline constexpr Message kTooManyResults{"Zbyt wiele wyników QRZ dla tych dni. Zaznacz mniej łączności naraz.",
                                         "Too many QRZ results for these days. Select fewer contacts at a time."};
inline constexpr Message kTimedOut{"Przekroczono czas sprawdzania. Wybierz mniejszą grupę QSO.",
                                   "Checking timed out. Choose a smaller group of QSOs."};
// Speaks of a count that is absent; kInvalidCount speaks of one that is there but unusable.
inline constexpr Message kNoCount{"QRZ nie podał liczby QSO.", "QRZ did not give the number of QSOs."};
inline constexpr Message kInvalidCount{"Nieprawidłowa liczba QSO z QRZ.", "Invalid QSO count from QRZ."};
// The text tells the user that nothing was saved, so it fits only where the failure comes before
// the result is written. The same goes for kIncompletePage.
inline constexpr Message kNotAllRead{"Nie udało się odczytać wszystkich QSO z QRZ. Wynik nie został zapisany.",
                                     "Could not read all QSOs from QRZ. The result was not saved."};
inline constexpr Message kIncompletePage{"Niepełna strona wyników QRZ. Wynik nie został zapisany.",
                                         "Incomplete QRZ results page. The result was not saved."};
inline constexpr Message kNoNextPage{"QRZ nie zwrócił poprawnej kolejnej strony.",
                                     "QRZ did not return a valid next page."};

// One Polish text, whatever the flag says.
inline constexpr std::string_view kNoAdif = "Brak danych ADIF z QRZ.";

}  // namespace korvale::qrz::messages
