#pragma once
// The export's texts. Refusals exist in Polish and English, like every
// other refusal a screen shows; the English ones are the texts of the
// export's record. Issue reasons stay fixed English whatever the message
// language: they travel in the package, which is handed to other programs
// and people, and the front end writes them out itself, as it does the
// three refusals it words on its own (a changed input, a replaced
// preview, an existing directory).
#include <string_view>

#include "base/messages.hpp"

namespace korvale::exports::messages {

inline constexpr Message invalid_scope{"nieprawidłowy zakres eksportu", "invalid export scope"};
inline constexpr Message invalid_qso_selection{"nieprawidłowy wybór łączności", "invalid QSO selection"};
// Counts the contacts the selection takes in, not the whole log.
inline constexpr Message input_too_large{"paczka eksportowa przyjmie najwyżej 10000 łączności — zawęź wybór",
                                         "export input exceeds 10000 records"};
inline constexpr Message recipe_not_found{"nie znaleziono przepisu eksportu", "export recipe not found"};
inline constexpr Message view_without_variants{"łączność bez wersji", "QSO view has no variants"};
inline constexpr Message duplicate_entity{"ta sama łączność dwa razy w danych eksportu", "duplicate input entity"};
inline constexpr Message expansion_too_large{"dane eksportu przekraczają 64 MiB", "export expansion exceeds 64 MiB"};
inline constexpr Message too_many_files{"eksport przekracza 256 plików", "export exceeds 256 files"};
inline constexpr Message output_too_large{"eksport przekracza 64 MiB", "export exceeds 64 MiB"};
inline constexpr Message filename_collision{"dwa pliki eksportu mają tę samą nazwę", "export filename collision"};
inline constexpr Message not_joined{"urządzenie nie dołączyło do kolekcji", "device has not joined a collection"};

inline constexpr std::string_view unresolved_conflict = "unresolved conflict";
inline constexpr std::string_view selected_deleted = "selected QSO was deleted";
inline constexpr std::string_view selected_missing = "selected QSO no longer exists";
inline constexpr std::string_view missing_prefix = "missing: ";

inline constexpr Message no_preview{"najpierw przygotuj podgląd eksportu", "prepare an export preview first"};
inline constexpr std::string_view preview_replaced = "export preview replaced; prepare again";
inline constexpr Message not_ready{"eksport ma wpisy do poprawienia albo nie ma łączności",
                                   "export has blocking issues or no contacts"};
inline constexpr Message collection_mismatch{"podgląd eksportu pochodzi z innej kolekcji",
                                             "export collection mismatch"};
inline constexpr std::string_view input_changed = "export input changed; prepare again";
inline constexpr Message integrity_failed{"podgląd eksportu nie przeszedł kontroli spójności",
                                          "export preview failed integrity check"};
inline constexpr std::string_view needs_new_directory =
    "export needs a new directory; existing directories are never overwritten";
// The directory as the system shows it, then the error's text.
inline constexpr Message incomplete{"eksport niedokończony w {}: {}; wybierz nowy katalog i spróbuj ponownie",
                                    "export incomplete at {}: {}; choose a new directory to retry"};

}  // namespace korvale::exports::messages
