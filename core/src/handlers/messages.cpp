/*
 * Keeps the handlers' texts as pairs of Polish and English and gives each one out through a
 * function that returns a finished string. The pairs are private to this file, so a wording can
 * change without touching a caller. Nothing is kept between calls: the text is built each time it
 * is asked for.
 */
#include "handlers/messages.hpp"

#include "base/messages.hpp"

namespace korvale::handlers::messages {
namespace {

// In each pair the Polish text comes first and the English second. Swapping them would still
// compile, as both are plain string literals.
constexpr Message kNotInTrash{"wśród zaznaczonych jest łączność spoza kosza",
                              "the selection holds a contact that is not in the trash"};
constexpr Message kNoContactsSelected{"nie zaznaczono łączności", "no contacts selected"};
constexpr Message kInTrashOrConflict{"wśród zaznaczonych jest łączność w koszu albo w konflikcie",
                                     "the selection holds a contact in the trash or in conflict"};
constexpr Message kNoConfirmationChosen{"nie wybrano potwierdzenia", "no confirmation chosen"};
// Both halves need the {} placeholder, which is filled with the date as given: "abc" yields
// "invalid date: abc" in English.
constexpr Message kInvalidDate{"nieprawidłowa data: {}", "invalid date: {}"};
constexpr Message kNothingToExport{"Brak łączności do eksportu.", "No contacts to export."};
constexpr Message kConnectionBusy{"trwa inne połączenie; spróbuj ponownie",
                                  "another connection is in progress; try again"};
// Adjacent literals join into one string, so each half spans two lines here. The comma outside the
// quotes is what separates Polish from English, and the space before a closing quote keeps the
// words apart.
constexpr Message kNotInListenerLogbook{
    "W dzienniku nasłuchowca tego nie ma: LoTW, Logbook QRZ i plik QSL potwierdzają tylko łączności dwustronne. "
    "Nasłuch potwierdza karta QSL albo eQSL.",
    "Not in a listener's logbook: LoTW, the QRZ Logbook and a QSL file confirm two-way contacts only. A listening "
    "report is confirmed by a QSL card or eQSL."};
constexpr Message kLookupNotSetUp{"nie skonfigurowano uzupełniania danych", "data lookup is not set up"};
constexpr Message kNotAClaim{
    "to nie wygląda na deklarację Korvale; wklej całą treść otrzymaną od korespondenta",
    "this does not look like a Korvale claim; paste the whole text you received from the other station"};
// Polish in both languages, as the operators of the first version saw it.
constexpr Message kNoSuchClaim{"nie ma takiej deklaracji w tym logu", "nie ma takiej deklaracji w tym logu"};
constexpr Message kQslExtension{"Wybierz nazwę z rozszerzeniem .qsl.", "Choose a name with the .qsl extension."};
// Asks for a new name as well as a folder, while the next text asks for a folder only; pick the
// one that matches what the operator can choose.
constexpr Message kQslNotSaved{"Nie można zapisać pliku. Wybierz nową nazwę i katalog z prawem zapisu.",
                               "Cannot save the file. Choose a new name and a folder you can write to."};
constexpr Message kQslFolderNotSaved{"Nie można zapisać pliku. Wybierz katalog z prawem zapisu.",
                                     "Cannot save the file. Choose a folder you can write to."};
// Polish in both languages.
constexpr Message kQslContactGone{"QSO nie istnieje albo jest w koszu", "QSO nie istnieje albo jest w koszu"};

}  // namespace

// The language is settled at the call, so a caller that keeps the returned string keeps it in the
// language of that moment.
std::string selection_not_in_trash() { return tr(kNotInTrash); }
std::string no_contacts_selected() { return tr(kNoContactsSelected); }
std::string selection_in_trash_or_conflict() { return tr(kInTrashOrConflict); }
std::string no_confirmation_chosen() { return tr(kNoConfirmationChosen); }
std::string invalid_date(std::string_view date) { return format(kInvalidDate, date); }
std::string nothing_to_export() { return tr(kNothingToExport); }
std::string connection_busy() { return tr(kConnectionBusy); }
std::string not_in_listener_logbook() { return tr(kNotInListenerLogbook); }
std::string lookup_not_set_up() { return tr(kLookupNotSetUp); }
std::string not_a_claim() { return tr(kNotAClaim); }
// Goes through tr like the rest although both halves are equal, so a translation would need a
// change to the constant alone.
std::string no_such_claim() { return tr(kNoSuchClaim); }
std::string qsl_extension_required() { return tr(kQslExtension); }
std::string qsl_file_not_saved() { return tr(kQslNotSaved); }
std::string qsl_folder_file_not_saved() { return tr(kQslFolderNotSaved); }
std::string qsl_contact_gone() { return tr(kQslContactGone); }

}  // namespace korvale::handlers::messages
