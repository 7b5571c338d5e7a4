/*
 * Texts for the lookup code, in two kinds. A Message pairs a Polish wording with an English one,
 * while the plain string_view constants at the end have a single wording.
 */
#pragma once
// The texts of the callsign directories and lookup runs. "{}" first is the
// directory's label.
#include <string_view>

#include "base/messages.hpp"

namespace korvale::lookup::messages {

inline constexpr Message kCouldNotConnect{"nie udało się połączyć z {}", "could not connect to {}"};
inline constexpr Message kNoSessionKey{"{} nie zwróciło klucza sesji", "{} did not return a session key"};
// Names HamQTH as the way out, so it only makes sense for the other directory.
inline constexpr Message kSubscription{
    "{} udostępnia te dane tylko w płatnej subskrypcji XML; możesz zamiast tego wybrać HamQTH",
    "{} offers this data only with a paid XML subscription; you can choose HamQTH instead"};
inline constexpr Message kRejectsSession{"{} odrzuca sesję mimo logowania",
                                         "{} rejects the session despite signing in"};
// The 3 seconds are written out in both wordings, so they must change together with
// kLookupRunLimit (3000 ms) in lookup/run.hpp.
inline constexpr Message kNoAnswerInTime{"Katalog nie odpowiedział w ciągu 3 sekund.",
                                         "The directory did not respond within 3 seconds."};
inline constexpr Message kUnknownDirectory{"Nieznany katalog znaków.", "Unknown callsign directory."};

// One language only, whatever the flag says.
inline constexpr std::string_view kDeadlineExceeded = "directory lookup deadline exceeded";
inline constexpr std::string_view kEnterCallsign = "podaj znak do wyszukania";
// The same text as the literal LookupContext gives its guarded session.
inline constexpr std::string_view kSessionLock = "blokada sesji lookup";

}  // namespace korvale::lookup::messages
