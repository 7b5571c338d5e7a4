/*
 * Holds the texts shown for program files as compile-time constants, so using one needs no setup.
 * A Message takes the Polish text first and the English second, and the order alone tells them
 * apart. Two texts are plain string views instead and have no English form to choose.
 */
#pragma once
// The texts of signing, reading and installing program files.
#include <string_view>

#include "base/messages.hpp"

namespace korvale::programs::messages {

// The limits are written out in both languages and are not derived from a constant, so a changed
// limit means editing both texts.
inline constexpr Message kFileSize{"plik programu musi mieć od 1 B do 64 KiB",
                                   "a program file must be from 1 B to 64 KiB"};
inline constexpr Message kYamlError{"błąd YAML w pliku programu", "YAML error in the program file"};
inline constexpr Message kAlreadySigned{"ten program jest już podpisany przez autora",
                                        "this program is already signed by its author"};
inline constexpr Message kTemplateError{"błąd w szablonie", "error in the template"};
inline constexpr Message kNeedsScoring{"szablon musi mieć sekcję scoring", "the template needs a scoring section"};
inline constexpr Message kKeyMismatch{"klucz autora w pęku kluczy nie pasuje do zapisanego",
                                      "the author key in the keychain does not match the saved one"};
// One text covers two causes, so it does not tell the reader whether the signature or the
// definition was refused.
inline constexpr Message kInvalidSignature{"Nieprawidłowy podpis lub definicja programu",
                                           "Invalid signature or program definition"};
// Polish only, whatever the flag says.
inline constexpr std::string_view kNoScoring = "ten plik nie zawiera punktacji programu";
inline constexpr Message kDefinitionTooLarge{"definicja programu jest za duża", "the program definition is too large"};
inline constexpr Message kStationCallsign{"nieprawidłowy znak stacji", "invalid station callsign"};
inline constexpr Message kSignedFileError{"błąd w podpisanym pliku programu", "error in the signed program file"};
// The quoted action is worded separately in each language, so renaming it means changing both.
inline constexpr Message kUnsignedTemplate{
    "To szablon bez podpisu. Podpisz go swoim kluczem: „Podpisz moim kluczem i sprawdź”.",
    "This is an unsigned template. Sign it with your key: “Sign with my key and check”."};
inline constexpr Message kSameAuthor{"Aktualizacja programu musi pochodzić od tego samego klucza autora",
                                     "A program update must come from the same author key"};
// Concerns a different template under an identifier already taken, and names both ways out: a
// higher version or another id.
inline constexpr Message kRaiseVersion{
    "inny szablon o tym identyfikatorze jest już dodany; zwiększ wersję lub użyj innego id",
    "another template with this identifier is already added; raise the version or use a different id"};
// The number 256 is part of the text in both languages and does not follow any constant.
inline constexpr Message kProgramLimit{"limit 256 programów w dzienniku został osiągnięty",
                                       "the limit of 256 programs in a log has been reached"};
// Polish only, whatever the flag says.
inline constexpr std::string_view kNotInLogbook = "Program nie jest dodany do tego dziennika";

}  // namespace korvale::programs::messages
