#pragma once
// The texts of the LoTW report download and receive, each pair once.
#include <string_view>

#include "base/messages.hpp"

namespace korvale::lotw::messages {

// The download.
inline constexpr Message kCannotConnect{"Nie można połączyć się z LoTW. Spróbuj ponownie.",
                                        "Cannot connect to LoTW. Try again."};
inline constexpr Message kAnsweredWithError{"LoTW odpowiedział błędem {}.", "LoTW answered with error {}."};
// One text in both languages.
inline constexpr std::string_view kTooLarge = "LoTW answer too large";

// The receive.
inline constexpr Message kNoAccount{"Najpierw dodaj konto LoTW w Ustawieniach → Potwierdzenia → LoTW.",
                                    "Add a LoTW account first in Settings → Confirmations → LoTW."};
inline constexpr Message kLoginRefused{
    "LoTW nie przyjął loginu {} albo hasła. Sprawdź je w Ustawieniach → Potwierdzenia → LoTW.",
    "LoTW did not accept the login {} or the password. Check them in Settings → Confirmations → LoTW."};

}  // namespace korvale::lotw::messages
