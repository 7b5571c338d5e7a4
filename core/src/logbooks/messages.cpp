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

}  // namespace

std::string switch_to_another_logbook_first() { return tr(kSwitchFirst); }
std::string type_the_logbook_name_exactly() { return tr(kTypeName); }
std::string only_a_revoked_device_can_be_hidden() { return tr(kOnlyRevokedHidden); }
std::string enter_a_user_name() { return tr(kEnterUserName); }
std::string enter_a_password() { return tr(kEnterPassword); }
std::string station_settings_changed() { return tr(kSettingsChanged); }

}  // namespace korvale::logbooks::messages
