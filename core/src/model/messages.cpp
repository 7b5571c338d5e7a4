/*
 * Keeps the wording of the model's refusals and prompts as constant pairs, Polish first and
 * English second. Each public function hands one pair to tr when it is called and returns the
 * result as a string of its own. Both halves are plain literals, so a swapped pair would still
 * compile.
 */
#include "model/messages.hpp"

#include "base/messages.hpp"

namespace korvale::model {
namespace {

// The PROGRAM:KOD form is also how any_searched writes a reference, so the same text typed as a
// log query finds it.
constexpr Message kReferenceForm{"wpisz referencję jako KOD albo PROGRAM:KOD, np. PGA:WA01",
                                 "enter the reference as CODE or PROGRAM:CODE, e.g. PGA:WA01"};

constexpr Message kChooseModel{"Wybierz model z listy Hamlib.", "Choose a model from Hamlib's list."};
constexpr Message kChoosePort{"Wybierz port radia.", "Choose the port of the device."};
constexpr Message kUnknownSpeed{"Nieznana prędkość portu.", "Unknown port speed."};
constexpr Message kRotorAddress{"Podaj adres i port rotctld.", "Enter the rotctld address and port."};
constexpr Message kRotorLocal{"Dla rotora na tym komputerze użyj adresu lokalnego.",
                              "Use a local address for a rotator on this computer."};
// One text answers two mistakes: a single limit given without the other, and a minimum above the
// maximum.
constexpr Message kRotorLimits{
    "Podaj oba ograniczenia azymutu w kolejności od minimum do maksimum lub pozostaw oba puste.",
    "Enter both azimuth limits from minimum to maximum, or leave both blank."};
constexpr Message kParkingRange{"Pozycja parkowania musi mieścić się w zakresie 0–360°.",
                                "Parking position must be between 0 and 360°."};
// Separate from kParkingRange: here no position has been given at all, there the one given is
// outside the circle.
constexpr Message kParkingRequired{"Najpierw podaj pozycję parkowania.", "Enter a parking position first."};
constexpr Message kSwlWithCall{"Znak korespondenta: litery, cyfry i /.",
                               "The other station's call: letters, digits and /."};

}  // namespace

std::string swl_with_call_message() { return tr(kSwlWithCall); }
std::string reference_form_message() { return tr(kReferenceForm); }
std::string choose_model_message() { return tr(kChooseModel); }
std::string choose_port_message() { return tr(kChoosePort); }
std::string unknown_speed_message() { return tr(kUnknownSpeed); }
std::string rotor_address_message() { return tr(kRotorAddress); }
std::string rotor_local_address_message() { return tr(kRotorLocal); }
std::string rotor_limits_message() { return tr(kRotorLimits); }
std::string parking_range_message() { return tr(kParkingRange); }
std::string parking_required_message() { return tr(kParkingRequired); }

}  // namespace korvale::model
