/*
 * Pairs a Polish text with its English counterpart in each constant, Polish first, so a swapped
 * pair would show the wrong language. A {} is filled in when the message is formatted, and one
 * argument serves both languages, so a placeholder added to one text has to be added to the other.
 * Being inline constexpr, the constants can be included from several sources without clashing.
 */
#pragma once
// The backup and recovery-kit texts the operator reads, in both languages.
// The kit's own refusals are fixed English texts and stay beside their code.
#include "base/messages.hpp"

namespace korvale::backup::text {

inline constexpr Message kChooseFolder{"Najpierw wybierz folder kopii.", "Choose the backup folder first."};
inline constexpr Message kFolderUnavailable{"Folder kopii {} jest niedostępny — czy dysk jest podłączony?",
                                            "The backup folder {} is not available — is the disk connected?"};
// Another pass of this program, or of another korvale on the same data
// folder, has held the backup lock for far longer than a pass takes.
inline constexpr Message kBackupsBusy{"Inna kopia zapasowa trwa już od dłuższego czasu; spróbuj ponownie później.",
                                      "Another backup has been under way for a long time; try again later."};
// One text covers two findings, a missing ADIF file and one whose content differs, so it names the
// file and leaves the cause open.
inline constexpr Message kAdifNotInPlace{"Kopii nie zapisano: jej plik ADIF {} zniknął lub został zmieniony.",
                                         "The backup was not made: its ADIF file {} is missing or changed."};
inline constexpr Message kCannotRead{"Nie można odczytać kopii {}.", "Cannot read the backup {}."};
inline constexpr Message kNotABackup{"To nie jest kopia zapasowa korvalea.", "This is not a korvale backup."};
inline constexpr Message kOtherLogbook{"Ta kopia jest z innego dziennika.", "This backup is of another logbook."};
// Here the signature itself fails. When the signature holds but the signed events are bad, the
// text is kEventsDoNotVerify.
inline constexpr Message kChanged{"Kopia była zmieniana poza korvaleem — nie zgadza się z podpisem.",
                                  "The backup was changed outside korvale — it does not match its signature."};
inline constexpr Message kEventsDoNotVerify{
    "Kopia jest podpisana, ale zdarzenia w niej nie przechodzą weryfikacji — nie da się z niej odtworzyć dziennika.",
    "The backup is signed, but the events in it do not verify — the logbook cannot be restored from it."};
// Speaks of the logbook's own store, not of a backup file, so the way out it names is an earlier
// backup.
inline constexpr Message kStoreDoesNotVerify{
    "Kopii nie zapisano: zdarzenia dziennika nie przechodzą weryfikacji, więc jego baza jest uszkodzona. Odtwórz "
    "dziennik z wcześniejszej kopii.",
    "No backup was written: the logbook's events do not verify, so its store is damaged. Restore the logbook from "
    "an earlier backup."};
// Unlike kStoreDoesNotVerify, this names a rebuild as the cure. The Polish puts the count after
// "liczba:" so that no noun has to change its form with the number.
inline constexpr Message kViewsDamaged{
    "Kopii nie zapisano: zapisy kontaktów w bazie dziennika są uszkodzone (liczba: {}). Najpierw odbuduj dziennik w "
    "widoku dziennika.",
    "No backup was written: stored contact records of the logbook are damaged ({} of them). Rebuild the log from "
    "the log screen first."};
inline constexpr Message kNoBackupYet{"Ten dziennik nie ma jeszcze kopii.", "This logbook has no backup yet."};
inline constexpr Message kNoSuchFolder{"Nie ma takiego folderu: {}", "There is no such folder: {}"};
// Starts in lower case and has no full stop in either language, so it reads on after a colon.
inline constexpr Message kNoAuthorityKey{
    "to urządzenie nie ma klucza administratora kolekcji; pakiet tworzy replika, która ten log założyła",
    "this device does not hold the collection's administrator key; the kit is made by the replica that created "
    "this log"};

}  // namespace korvale::backup::text
