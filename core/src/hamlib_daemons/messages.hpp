/*
 * Holds each text in Polish and then in English. The callers fill the {} places by position, so
 * both languages need the same number of them in the same order.
 */
#pragma once
// The operator's texts of the Hamlib daemons, once each.
#include "base/messages.hpp"

namespace korvale::hamlib_daemons::msg {

// Takes the program name, then the finished kDownload sentence.
inline constexpr Message kMissing{
    "Nie znaleziono programu {}. {} Jeśli Hamlib jest w innym folderze, wskaż ten program.",
    "{} was not found. {} If Hamlib is in another folder, point to the program."};
inline constexpr Message kDownload{"Pobierz instalator Hamlib z {} i zainstaluj go w domyślnym miejscu.",
                                   "Download the Hamlib installer from {} and install it in the default place."};
inline constexpr Message kTcpTaken{"Port TCP jest już zajęty przez inny program.",
                                   "The TCP port is already taken by another program."};
inline constexpr Message kNoPort{"Nie ma portu {}. Czy radio jest włączone i podłączone kablem?",
                                 "There is no port {}. Is the device switched on and connected?"};
inline constexpr Message kPortBusy{"Port {} jest zajęty przez inny program, np. WSJT-X albo program producenta.",
                                   "Port {} is taken by another program, e.g. WSJT-X or the maker's software."};
// Takes the device, then the daemon's own line, for failures that match no known cause.
inline constexpr Message kCannotOpen{"Nie można otworzyć portu {}: {}", "Cannot open port {}: {}"};
inline constexpr Message kStoppedLine{"{} zakończył pracę: {}", "{} stopped: {}"};
inline constexpr Message kStoppedStatus{"{} zakończył pracę ({}).", "{} stopped ({})."};
// Starts with a space because it is appended directly to the program's path.
inline constexpr Message kNoModels{" nie podał listy modeli.", " gave no list of models."};
// Used when the time limit passes without even a failed read to report.
inline constexpr Message kDidNotStart{"Hamlib nie uruchomił się dla tego radia.",
                                      "Hamlib did not start for this radio."};

}  // namespace korvale::hamlib_daemons::msg
