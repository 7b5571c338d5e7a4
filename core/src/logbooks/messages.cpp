/*
 * Turns the module's refusals and prompts into finished strings: each text is held once as a
 * Polish and English pair, and a small function outside the unnamed namespace hands it out. Texts
 * without a slot go through tr; texts with {} go through format, which also takes the values for
 * the slots. One argument list serves both languages, so the two halves of a pair must have the
 * same slots in the same order. The string is built at the call, so a copy a caller keeps does not
 * follow a later change of language.
 */
#include "logbooks/messages.hpp"

#include "base/messages.hpp"

namespace korvale::logbooks::messages {
namespace {

constexpr Message kSwitchFirst{"najpierw przełącz się na inny dziennik", "switch to another logbook first"};
// remove_logbook gives this both for a wrong name and for a logbook that has no name at all. The
// typed text is trimmed before the comparison, but letter case counts.
constexpr Message kTypeName{"wpisz dokładnie nazwę dziennika", "type the logbook's name exactly"};
constexpr Message kOnlyRevokedHidden{"tylko odwołane urządzenie można ukryć", "only a revoked device can be hidden"};
constexpr Message kEnterUserName{"podaj nazwę użytkownika", "enter a user name"};
constexpr Message kEnterPassword{"podaj hasło", "enter a password"};
constexpr Message kSettingsChanged{"Ustawienia stacji zmieniły się przed zapisem. Sprawdź je i zapisz ponownie.",
                                   "Station settings changed before saving. Check them and save again."};
// The slot takes the contact's id. The way out named here is a rebuild from the signed events;
// when those are refused too, kEventsDoNotVerify sends the operator to a backup instead.
constexpr Message kContactDamaged{
    "Zapis kontaktu {} w bazie dziennika jest uszkodzony. Odbuduj dziennik z jego podpisanych zdarzeń.",
    "The stored record of contact {} is damaged. Rebuild the log from its signed events."};
constexpr Message kEventsDoNotVerify{
    "Podpisane zdarzenia dziennika nie przechodzą weryfikacji, więc nie da się z nich odbudować dziennika. "
    "Odtwórz go z kopii zapasowej.",
    "The logbook's signed events do not verify, so the log cannot be rebuilt from them. Restore it from a backup."};

// refuse_own_data uses this text for ChosenFor::save and kOwnDataPick for a pick, so each can say
// what was not done.
constexpr Message kOwnDataSave{
    "{} należy do własnych danych korvalea, w folderze danych programu; nic nie zostaje tam zapisane. Wybierz inne "
    "miejsce.",
    "{} belongs to korvale's own data, in the program's data folder; nothing is saved there. Choose another place."};
constexpr Message kOwnDataPick{
    "{} należy do własnych danych korvalea, w folderze danych programu; korvale go nie otworzy. Wybierz inny plik "
    "lub folder.",
    "{} belongs to korvale's own data, in the program's data folder; korvale does not open it. Choose another file "
    "or folder."};

// The texts from here to kStoreExists each state one condition of the store's path, because the
// way out differs: a folder or an empty file can be moved away, while a file that cannot be
// written may stay where it is once its permissions change.
constexpr Message kStoreFolder{
    "W miejscu pliku dziennika {} jest folder. korvale go nie zmienia; przenieś go gdzie indziej, aby otworzyć albo "
    "założyć dziennik.",
    "{} is a folder where the logbook's file should be. korvale leaves it as it is; move it elsewhere to open or "
    "create the logbook."};
constexpr Message kStoreNoFile{
    "{} nie jest zwykłym plikiem, więc nie może być plikiem dziennika. korvale go nie zmienia.",
    "{} is not a regular file, so it cannot be the logbook's file. korvale leaves it as it is."};
constexpr Message kStoreEmpty{
    "Plik dziennika {} jest pusty: nie ma w nim dziennika. korvale go nie zmienia; przenieś go gdzie indziej, aby "
    "założyć dziennik od nowa.",
    "The logbook file {} is empty: it holds no logbook. korvale leaves it as it is; move it elsewhere to create the "
    "logbook anew."};
constexpr Message kStoreNoDatabase{
    "{} nie jest plikiem dziennika korvale: to w ogóle nie jest baza danych SQLite. korvale go nie zmienia.",
    "{} is not a korvale logbook file: it is not an SQLite database at all. korvale leaves it as it is."};
constexpr Message kStoreForeign{
    "{} nie jest plikiem dziennika korvale: to baza danych SQLite innego programu. korvale jej nie zmienia.",
    "{} is not a korvale logbook file: it is another program's SQLite database. korvale leaves it as it is."};
// Two slots in a fixed order, the path and then the reason in parentheses; both languages keep
// that order.
constexpr Message kStoreUnreadable{"Nie można odczytać pliku dziennika {} ({}).",
                                   "The logbook file {} cannot be read ({})."};
constexpr Message kStoreReadOnly{
    "Nie można zapisywać pliku dziennika {} ({}). korvale musi go zapisywać; zmień jego uprawnienia albo przenieś "
    "dziennik tam, gdzie da się zapisywać.",
    "The logbook file {} cannot be written ({}). korvale needs to write to it; change its permissions or move the "
    "logbook where it can be written."};
// A writable database file is not enough: SQLite creates its write-ahead log beside the database,
// so the folder has to accept new files too.
constexpr Message kStoreFolderReadOnly{
    "Nie można zapisywać w folderze dziennika {} ({}). korvale trzyma w nim plik dziennika i jego dziennik zapisów; "
    "zmień uprawnienia folderu albo przenieś dziennik tam, gdzie da się zapisywać.",
    "The logbook's folder {} cannot be written ({}). korvale keeps the logbook's file and its write-ahead log there; "
    "change the folder's permissions or move the logbook where it can be written."};
constexpr Message kStoreExists{"{} już istnieje; korvale go nie nadpisuje.",
                               "{} already exists; korvale does not overwrite it."};

}  // namespace

std::string store_is_a_folder(std::string_view path) { return format(kStoreFolder, path); }
std::string store_is_no_file(std::string_view path) { return format(kStoreNoFile, path); }
std::string store_is_empty(std::string_view path) { return format(kStoreEmpty, path); }
std::string store_is_no_database(std::string_view path) { return format(kStoreNoDatabase, path); }
std::string store_is_another_programs(std::string_view path) { return format(kStoreForeign, path); }
// The path and the reason are both string_views, so swapping them would still compile and would
// print the reason where the path belongs.
std::string store_cannot_be_read(std::string_view path, std::string_view reason) {
    return format(kStoreUnreadable, path, reason);
}
std::string store_cannot_be_written(std::string_view path, std::string_view reason) {
    return format(kStoreReadOnly, path, reason);
}
std::string store_folder_cannot_be_written(std::string_view path, std::string_view reason) {
    return format(kStoreFolderReadOnly, path, reason);
}
std::string store_already_exists(std::string_view path) { return format(kStoreExists, path); }
// The path shown is the one the operator chose, not the place a link leads to, because
// refuse_own_data passes on its chosen argument unchanged.
std::string own_data_not_saved_over(std::string_view path) { return format(kOwnDataSave, path); }
std::string own_data_not_picked(std::string_view path) { return format(kOwnDataPick, path); }

std::string switch_to_another_logbook_first() { return tr(kSwitchFirst); }
std::string type_the_logbook_name_exactly() { return tr(kTypeName); }
std::string only_a_revoked_device_can_be_hidden() { return tr(kOnlyRevokedHidden); }
std::string enter_a_user_name() { return tr(kEnterUserName); }
std::string enter_a_password() { return tr(kEnterPassword); }
std::string station_settings_changed() { return tr(kSettingsChanged); }
std::string contact_record_damaged(std::string_view id) { return format(kContactDamaged, id); }
std::string events_do_not_verify() { return tr(kEventsDoNotVerify); }

}  // namespace korvale::logbooks::messages
