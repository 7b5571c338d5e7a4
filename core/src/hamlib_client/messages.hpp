/*
 * Holds Polish and English text pairs for the rig and rotator clients; tr picks the language and
 * format also fills the placeholders. The arguments are given once for both languages, so the two
 * texts of a pair need the same placeholders in the same order. The texts carry no error mark
 * themselves: code that must tell a timeout or closure apart relies on the mark added when the
 * Error is built.
 */
#pragma once
// The operator's texts of the Hamlib clients, once each.
#include "base/messages.hpp"

namespace korvale::hamlib_client::msg {

// Filled with the trimmed host, then the port. It covers a socket that cannot be made and a
// connection refused or not completed in time; a failed name lookup reports its own text instead.
inline constexpr Message kNoRigctld{"Brak połączenia z rigctld na {}:{}. Czy rigctld jest uruchomiony?",
                                    "No connection to rigctld at {}:{}. Is rigctld running?"};
inline constexpr Message kNoRotctld{"Brak połączenia z rotctld na {}:{}. Czy rotctld jest uruchomiony?",
                                    "No connection to rotctld at {}:{}. Is rotctld running?"};
// daemon_closed adds kConnectionClosed to this text, and on_fresh_connection retries by that mark,
// so the wording can change freely.
inline constexpr Message kRigctldClosed{"rigctld zamknął połączenie.", "rigctld closed the connection."};
inline constexpr Message kRotctldClosed{"rotctld zamknął połączenie.", "rotctld closed the connection."};
// Chosen when a reply times out. The connection to rigctld already stands by then, so the advice
// concerns the radio behind it and not the address.
inline constexpr Message kRadioSilent{
    "rigctld działa, ale radio mu nie odpowiada. Sprawdź, czy radio jest włączone i podłączone, a w ustawieniach "
    "radia — port COM, model i prędkość.",
    "rigctld is running, but the radio does not answer it. Check the radio is on and connected, and the COM port, "
    "model and speed in the radio settings."};
inline constexpr Message kRotatorSilent{
    "rotctld działa, ale sterownik rotora mu nie odpowiada. Sprawdź, czy sterownik jest włączony i podłączony, a w "
    "ustawieniach rotora — port COM, model i prędkość.",
    "rotctld is running, but the rotator controller does not answer it. Check the controller is on and connected, "
    "and the COM port, model and speed in the rotator settings."};
// The placeholder takes what follows "RPRT " where a value was expected, so "RPRT -8" shows "-8".
inline constexpr Message kRigGetFailed{
    "rigctld nie odczytał radia (kod {}). Sprawdź, czy radio jest włączone i podłączone.",
    "rigctld could not read the radio (code {}). Check the radio is on and connected."};
// Shows the trimmed reply as it came, before parse_rig_hz cuts the fraction or sign.
inline constexpr Message kBadFrequency{"rigctld podał częstotliwość, której nie da się odczytać: {}",
                                       "rigctld gave a frequency that cannot be read: {}"};
// Takes the command without its line end, then the full trimmed answer, for example "F 14074000"
// and "RPRT -1".
inline constexpr Message kNotAccepted{"Radio nie przyjęło polecenia „{}” ({}).", "The radio did not accept “{}” ({})."};
// A set command rigctld took and did not answer in time.
inline constexpr Message kTuneUnconfirmed{
    "Wysłano do radia, ale rigctld jeszcze tego nie potwierdził. Częstotliwość i emisja pokażą się, gdy radio je "
    "poda.",
    "Sent to the radio, but rigctld has not confirmed it yet. The frequency and mode show as the radio reports "
    "them."};
// Raised when the capability dump gives no model name; a missing maker alone does not cause it.
inline constexpr Message kRadioUnnamed{"rigctld nie podał modelu radia.", "rigctld did not name the radio."};
inline constexpr Message kRigAddress{"Podaj adres i port rigctld.", "Enter the rigctld address and port."};
inline constexpr Message kRotorAddress{"Podaj adres i port rotctld.", "Enter the rotctld address and port."};
inline constexpr Message kOutsideLimits{"Cel jest poza zakresem obrotu ustawionym w Hamlib.",
                                        "The target is outside the rotation limits configured in Hamlib."};
inline constexpr Message kRotorUnreachable{
    "rotctld nie odczytał rotora (kod {}). Sprawdź, czy sterownik jest włączony i podłączony.",
    "rotctld could not reach the rotator (code {}). Check the controller is on and connected."};
// rotctld answers a turn it will not make (outside its limits, the
// elevation out of range) with "RPRT -1", which says nothing of the
// controller.
inline constexpr Message kRotorRefusedTurn{
    "rotctld odrzucił obrót na {}° (kod {}). Sprawdź zakres obrotu ustawiony w Hamlib.",
    "rotctld refused the turn to {}° (code {}). Check the rotation range configured in Hamlib."};
// A turn rotctld took and did not answer in time.
inline constexpr Message kTurnUnconfirmed{
    "Obrót na {}° wysłano, ale rotctld jeszcze go nie potwierdził. Pozycja pokaże się, gdy rotor ją poda.",
    "The turn to {}° was sent, but rotctld has not confirmed it yet. The position shows as the rotator reports it."};
inline constexpr Message kRotorUnnamed{"rotctld nie podał modelu rotora.", "rotctld did not name the rotator."};
// Without the range a turn could drive the rotator past its end stop.
inline constexpr Message kRotorRangeUnknown{"Rotor nie obróci się, dopóki rotctld nie poda zakresu obrotu: {}",
                                            "The rotator does not turn until rotctld reports its rotation range: {}"};
inline constexpr Message kRotorNoRange{"rotctld nie podał zakresu obrotu.",
                                       "rotctld did not report the rotation range."};
inline constexpr Message kNoBearing{"Nie ma azymutu.", "There is no bearing."};
inline constexpr Message kNoParking{"Najpierw podaj pozycję parkowania.", "Enter a parking position first."};

}  // namespace korvale::hamlib_client::msg
