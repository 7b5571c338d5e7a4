/*
 * Keeps each user-facing text as a Polish and English pair and picks the language when its
 * function is called, not at start-up. A caller that holds on to a returned string therefore keeps
 * the language of that moment. Code that must recognise an error relies on a mark instead of the
 * wording.
 */
#include "store/messages.hpp"

#include "base/messages.hpp"

namespace korvale::store {
namespace {

// Polish comes first and English second in each pair; both are plain literals, so a swap would
// compile unnoticed.
constexpr Message kListenerCall{"Znak z myślnikiem to numer nasłuchowca — pasuje tylko do dziennika nasłuchowca.",
                                "A call with a dash is a listener's number — it belongs in a listener's logbook only."};
constexpr Message kEnterLogName{"podaj nazwę dziennika", "enter a log name"};
constexpr Message kLogNameTooLong{"nazwa dziennika jest za długa", "the log name is too long"};
constexpr Message kEnterDeviceName{"podaj nazwę urządzenia", "enter a device name"};
constexpr Message kDeviceNameTooLong{"nazwa urządzenia jest za długa", "the device name is too long"};
// The text promises that nothing was saved, so it fits only a write that was abandoned as a whole.
constexpr Message kDiskFull{
    "Dysk jest pełny — nic nie zapisano, dziennik jest cały. Zwolnij miejsce na dysku i spróbuj ponownie.",
    "The disk is full — nothing was saved, and the logbook is whole. Free some disk space and try again."};
// The adjacent literals join without a separator, so each piece needs its trailing space, and the
// comma alone divides the two languages.
constexpr Message kKeysNotHere{
    "Kluczy tego dziennika nie ma na tym komputerze: jego folder danych przeniesiono tu z innego komputera albo "
    "systemowy magazyn kluczy wyczyszczono. Ta kopia nie może niczego zapisać. Dziennik odzyskasz z pakietu "
    "odzyskiwania razem z kopią zapasową albo parując ten komputer z komputerem, który ma ten dziennik.",
    "This logbook's keys are not on this computer: its data folder was moved here from another computer, or the "
    "system keychain was reset. This copy cannot write anything. To get the log back, restore it from the recovery "
    "kit together with a backup, or pair this computer with one that has the log."};
constexpr Message kNoSuchProfile{"nie ma takiego profilu pracy", "there is no such work profile"};

}  // namespace

std::string listener_call_message() { return tr(kListenerCall); }
std::string enter_log_name_message() { return tr(kEnterLogName); }
std::string log_name_too_long_message() { return tr(kLogNameTooLong); }
std::string enter_device_name_message() { return tr(kEnterDeviceName); }
std::string device_name_too_long_message() { return tr(kDeviceNameTooLong); }
std::string disk_full_message() { return tr(kDiskFull); }
std::string no_such_work_profile_message() { return tr(kNoSuchProfile); }
std::string keys_not_on_this_computer_message() { return tr(kKeysNotHere); }

// The extern declaration in the header gives this constant external linkage; without it a const at
// namespace scope would be private to this source.
const ErrorMark kKeysNotOnThisComputer{"keys not on this computer"};

}  // namespace korvale::store
