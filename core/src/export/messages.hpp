#pragma once
// The export's refusals. They are fixed English texts whatever the message
// language: packages are handed to other programs and people, and the front
// end writes the common ones out itself.
#include <string_view>

namespace korvale::exports::messages {

inline constexpr std::string_view invalid_scope = "invalid export scope";
inline constexpr std::string_view invalid_qso_selection = "invalid QSO selection";
inline constexpr std::string_view input_too_large = "export input exceeds 10000 records";
inline constexpr std::string_view recipe_not_found = "export recipe not found";
inline constexpr std::string_view view_without_variants = "QSO view has no variants";
inline constexpr std::string_view duplicate_entity = "duplicate input entity";
inline constexpr std::string_view expansion_too_large = "export expansion exceeds 64 MiB";
inline constexpr std::string_view too_many_files = "export exceeds 256 files";
inline constexpr std::string_view output_too_large = "export exceeds 64 MiB";
inline constexpr std::string_view filename_collision = "export filename collision";
inline constexpr std::string_view not_joined = "device has not joined a collection";

inline constexpr std::string_view unresolved_conflict = "unresolved conflict";
inline constexpr std::string_view selected_deleted = "selected QSO was deleted";
inline constexpr std::string_view selected_missing = "selected QSO no longer exists";
inline constexpr std::string_view missing_prefix = "missing: ";

inline constexpr std::string_view no_preview = "prepare an export preview first";
inline constexpr std::string_view preview_replaced = "export preview replaced; prepare again";
inline constexpr std::string_view not_ready = "export has blocking issues or no contacts";
inline constexpr std::string_view collection_mismatch = "export collection mismatch";
inline constexpr std::string_view input_changed = "export input changed; prepare again";
inline constexpr std::string_view integrity_failed = "export preview failed integrity check";
inline constexpr std::string_view needs_new_directory =
    "export needs a new directory; existing directories are never overwritten";
// The directory as the system shows it, then the error's text.
inline constexpr std::string_view incomplete = "export incomplete at {}: {}; choose a new directory to retry";

}  // namespace korvale::exports::messages
