/*
 * Holds the texts as pairs, Polish first and English second, in constants private to this file.
 * The functions at the end pass them to tr and return the result as a string, so callers need
 * neither the Message type nor its header.
 */
#include "programs/messages.hpp"

#include "base/messages.hpp"

namespace korvale::programs {

namespace {
// Both places hold the same Polish text, so the message language makes no difference;
// kNameTheProgram does the same.
constexpr Message kNotInstalled{"program nie jest dodany do tego logu", "program nie jest dodany do tego logu"};
constexpr Message kNoSignature{"Ten program nie ma podpisu autora. Zaimportuj podpisaną definicję.",
                               "This program has no author signature. Import the signed definition."};
constexpr Message kDefinitionDiffers{"Zapisana definicja różni się od podpisanego programu",
                                     "The saved definition differs from the signed program"};
constexpr Message kEntity{"Podmiot", "Entity"};
constexpr Message kNameTheProgram{"podaj program, np. PGA", "podaj program, np. PGA"};
constexpr Message kTooManyPicks{"za dużo pozycji naraz", "too many entries at once"};
constexpr Message kInvalidCode{"nieprawidłowy kod referencji", "invalid reference code"};
constexpr Message kConflictFirst{"najpierw rozstrzygnij konflikt tej łączności",
                                 "resolve this contact's conflict first"};
}  // namespace

// tr runs inside the function, not once at start-up, so the text follows the language in force at
// the call.
std::string not_installed_message() { return tr(kNotInstalled); }
std::string no_signature_message() { return tr(kNoSignature); }
std::string definition_differs_message() { return tr(kDefinitionDiffers); }
std::string grid_entity_label() { return tr(kEntity); }
std::string name_the_program_message() { return tr(kNameTheProgram); }
std::string too_many_picks_message() { return tr(kTooManyPicks); }
std::string invalid_reference_code_message() { return tr(kInvalidCode); }
std::string resolve_conflict_first_message() { return tr(kConflictFirst); }

}  // namespace korvale::programs
