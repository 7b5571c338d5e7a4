#pragma once
// The texts of the QRZ check, the uploads of chosen contacts, the import and
// the trash of spares, each pair once.
#include <string_view>

#include "base/messages.hpp"

namespace korvale::qrz::messages {

// The check. The connect text ends with the name of the QRZ tab of the
// confirmation settings.
inline constexpr Message kConnectFirst{
    "Najpierw połącz dziennik QRZ w Ustawieniach \u2192 Potwierdzenia \u2192 QRZ.com.",
    "Connect a QRZ logbook first in Settings \u2192 Confirmations \u2192 QRZ.com."};
inline constexpr Message kCannotReadKey{"Nie można odczytać klucza QRZ.", "Cannot read the QRZ key."};
// {0} the account, {1} the count QRZ gave, {2} and {3} the two probe lines.
inline constexpr Message kReturnedNone{
    "QRZ podaje {1} łączności w dzienniku {0}, ale nie oddał żadnej. Nic nie zostało zapisane. Odpowiedzi QRZ: "
    "[{2}] [{3}]",
    "QRZ says the {0} logbook holds {1} contacts but returned none. Nothing was saved. QRZ answered: [{2}] [{3}]"};

// Chosen contacts.
inline constexpr Message kResolveFirst{"Najpierw rozwiąż konflikt lub przywróć QSO.",
                                       "Resolve the conflict or restore the QSO first."};
inline constexpr Message kNotChecked{"Nie sprawdzono.", "Not checked."};
inline constexpr Message kInvalidDate{"Nieprawidłowa data QSO.", "Invalid QSO date."};
inline constexpr Message kSeveralInQrz{"QRZ zawiera kilka pasujących QSO. Sprawdź duplikaty w QRZ.",
                                       "QRZ has several matching QSOs. Check for duplicates in QRZ."};
inline constexpr Message kSeveralInLog{"Kilka QSO w dzienniku pasuje do tego wpisu QRZ. Sprawdź duplikaty.",
                                       "Several QSOs in the log match this QRZ entry. Check for duplicates."};
inline constexpr Message kChanged{"QSO zmieniło się. Wybierz je ponownie.", "The QSO has changed. Choose it again."};
inline constexpr Message kSeveralConfirmations{"Kilka potwierdzeń QRZ pasuje do QSO.",
                                               "Several QRZ confirmations match the QSO."};
inline constexpr Message kChangedDuring{"QSO zmieniło się podczas połączenia. Sprawdź QRZ ponownie.",
                                        "The QSO changed during the connection. Check QRZ again."};
inline constexpr Message kSecondAppeared{"Pojawiło się drugie pasujące QSO. Sprawdź duplikaty.",
                                         "A second matching QSO appeared. Check for duplicates."};

// One Polish text, whatever the flag says.
inline constexpr std::string_view kChooseCount = "Wybierz od 1 do 250 QSO.";
inline constexpr std::string_view kNoQso = "Brak QSO.";
inline constexpr std::string_view kAddKeyFor = "Dodaj klucz QRZ dla {}.";

// The import and the spares.
inline constexpr Message kCompareFirst{"Najpierw porównaj dziennik z QRZ.", "Compare the log with QRZ first."};
inline constexpr std::string_view kStateUnavailable = "qrz state unavailable";

}  // namespace korvale::qrz::messages
