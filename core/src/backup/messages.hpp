#pragma once
// The backup and recovery-kit texts the operator reads, in both languages.
// The kit's own refusals are fixed English texts and stay beside their code.
#include "base/messages.hpp"

namespace korvale::backup::text {

inline constexpr Message kChooseFolder{"Najpierw wybierz folder kopii.", "Choose the backup folder first."};
inline constexpr Message kFolderUnavailable{"Folder kopii {} jest niedostępny — czy dysk jest podłączony?",
                                            "The backup folder {} is not available — is the disk connected?"};
inline constexpr Message kCannotRead{"Nie można odczytać kopii {}.", "Cannot read the backup {}."};
inline constexpr Message kNotABackup{"To nie jest kopia zapasowa korvalea.", "This is not a korvale backup."};
inline constexpr Message kOtherLogbook{"Ta kopia jest z innego dziennika.", "This backup is of another logbook."};
inline constexpr Message kChanged{"Kopia była zmieniana poza korvaleem — nie zgadza się z podpisem.",
                                  "The backup was changed outside korvale — it does not match its signature."};
inline constexpr Message kNoBackupYet{"Ten dziennik nie ma jeszcze kopii.", "This logbook has no backup yet."};
inline constexpr Message kNoSuchFolder{"Nie ma takiego folderu: {}", "There is no such folder: {}"};
inline constexpr Message kNoAuthorityKey{
    "to urządzenie nie ma klucza administratora kolekcji; pakiet tworzy replika, która ten log założyła",
    "this device does not hold the collection's administrator key; the kit is made by the replica that created "
    "this log"};

}  // namespace korvale::backup::text
