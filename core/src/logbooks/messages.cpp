#include "logbooks/messages.hpp"

#include "base/messages.hpp"

namespace korvale::logbooks::messages {
namespace {

constexpr Message kSwitchFirst{"najpierw przełącz się na inny dziennik", "switch to another logbook first"};
constexpr Message kTypeName{"wpisz dokładnie nazwę dziennika", "type the logbook's name exactly"};
constexpr Message kOnlyRevokedHidden{"tylko odwołane urządzenie można ukryć", "only a revoked device can be hidden"};
constexpr Message kEnterUserName{"podaj nazwę użytkownika", "enter a user name"};
constexpr Message kEnterPassword{"podaj hasło", "enter a password"};
constexpr Message kSettingsChanged{"Ustawienia stacji zmieniły się przed zapisem. Sprawdź je i zapisz ponownie.",
                                   "Station settings changed before saving. Check them and save again."};
constexpr Message kContactDamaged{
    "Zapis kontaktu {} w bazie dziennika jest uszkodzony. Odbuduj dziennik z jego podpisanych zdarzeń.",
    "The stored record of contact {} is damaged. Rebuild the log from its signed events."};
constexpr Message kEventsDoNotVerify{
    "Podpisane zdarzenia dziennika nie przechodzą weryfikacji, więc nie da się z nich odbudować dziennika. "
    "Odtwórz go z kopii zapasowej.",
    "The logbook's signed events do not verify, so the log cannot be rebuilt from them. Restore it from a backup."};

}  // namespace

std::string switch_to_another_logbook_first() { return tr(kSwitchFirst); }
std::string type_the_logbook_name_exactly() { return tr(kTypeName); }
std::string only_a_revoked_device_can_be_hidden() { return tr(kOnlyRevokedHidden); }
std::string enter_a_user_name() { return tr(kEnterUserName); }
std::string enter_a_password() { return tr(kEnterPassword); }
std::string station_settings_changed() { return tr(kSettingsChanged); }
std::string contact_record_damaged(std::string_view id) { return format(kContactDamaged, id); }
std::string events_do_not_verify() { return tr(kEventsDoNotVerify); }

}  // namespace korvale::logbooks::messages
