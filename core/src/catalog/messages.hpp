/*
 * Holds the texts as Message pairs, Polish first and English second, apart from one plain Polish
 * string. Texts with "{}" take a single value through format, and the fixed pairs are looked up
 * with tr.
 */
#pragma once
// The texts of reference catalogs, their checks, a logbook's catalogs and
// the published site. "{}" is the format tag, a limit, a code or the site's
// domain.
#include <string_view>

#include "base/messages.hpp"

namespace korvale::catalog::messages {

inline constexpr Message kOnlyFormat{"obsługiwany jest tylko {}", "only {} is supported"};
// The 128 is written out here, in kNeedsName and in kEntryCode, so it has to change together with
// kMaxTextBytes.
inline constexpr Message kNeedsId{"katalog musi mieć identyfikator (do 128 znaków)",
                                  "a directory must have an identifier (up to 128 characters)"};
inline constexpr Message kNeedsName{"katalog musi mieć nazwę (do 128 znaków)",
                                    "a directory must have a name (up to 128 characters)"};
// Also thrown when the program is blank or longer than 128 bytes.
inline constexpr Message kProgramCapitals{"program katalogu musi być nazwą wielkimi literami, np. PGA",
                                          "the directory's program must be a name in capitals, e.g. PGA"};
inline constexpr Message kSourceTooLong{"źródło katalogu jest za długie", "the directory source is too long"};
// The upper bound is filled in from kMaxEntries.
inline constexpr Message kEntryCount{"katalog musi mieć od 1 do {} pozycji",
                                     "a directory must have from 1 to {} entries"};
inline constexpr Message kEntryCode{"kod pozycji katalogu musi mieć od 1 do 128 znaków",
                                    "a directory entry code must have from 1 to 128 characters"};
// Shared by two limits, 256 bytes for the name and 128 for the group.
inline constexpr Message kEntryNameOrGroup{"nazwa lub grupa pozycji katalogu jest za długa",
                                           "a directory entry name or group is too long"};
// Filled with the repeating code trimmed but in its own case, not with the upper-cased key.
inline constexpr Message kCodeRepeats{"kod {} powtarza się w katalogu", "code {} repeats in the directory"};

// The upper size repeats kMaxFileBytes.
inline constexpr Message kFileSize{"plik katalogu musi mieć od 1 B do 16 MiB",
                                   "a directory file must be from 1 B to 16 MiB"};
inline constexpr Message kInvalidFile{"nieprawidłowy plik katalogu YAML/JSON", "invalid YAML/JSON directory file"};
// The number repeats kMaxCatalogs.
inline constexpr Message kLimit{"limit 16 katalogów został osiągnięty", "the limit of 16 directories has been reached"};
// Polish only, whatever the flag says.
inline constexpr std::string_view kNoCatalog = "nie ma katalogu dla tego programu";

// Thrown before any download, when the file name does not pass its check.
inline constexpr Message kNotProgramFile{"to nie jest program z {}", "this is not a program from {}"};
inline constexpr Message kNotCatalogFile{"to nie jest katalog z {}", "this is not a catalog from {}"};
inline constexpr Message kUnreadableIndex{"spis programów na {} jest nieczytelny",
                                          "the list of programs on {} cannot be read"};

}  // namespace korvale::catalog::messages
