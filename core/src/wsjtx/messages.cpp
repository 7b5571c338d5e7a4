/*
 * Keeps each listener text as a Polish and English pair and fills in its values through the shared
 * format function. Texts that mention a call exist in two forms, and the function picks one by
 * whether the call is empty.
 */
#include "wsjtx/messages.hpp"

#include "base/messages.hpp"

namespace korvale::wsjtx::messages {
namespace {

// The arguments are passed once, by position, whichever language is shown, so both wordings must
// name their placeholders in the same order.
constexpr Message kCannotListen{"nie można nasłuchiwać na porcie UDP {}; zajmuje go inny program",
                                "cannot listen on UDP port {}; another program holds it"};
constexpr Message kInvalidMulticast{"nieprawidłowy adres multicast {}", "invalid multicast address {}"};
constexpr Message kNotMulticast{"{} nie jest adresem multicast (224.0.0.0\u2013239.255.255.255)",
                                "{} is not a multicast address (224.0.0.0\u2013239.255.255.255)"};

constexpr Message kNoLoggedAdif{
    "{} zgłosił łączność z {} jako zalogowaną, ale nie wysłał jej danych ADIF, więc nie ma jej w dzienniku. W JTDX "
    "zaznacz „Send logged QSO ADIF data” (Settings → Reporting).",
    "{} reported the contact with {} as logged but sent no ADIF data of it, so it is not in the log. In JTDX, tick "
    "“Send logged QSO ADIF data” (Settings → Reporting)."};
// A wording of its own, as an empty call put into the text above would leave a gap after "with".
constexpr Message kNoLoggedAdifNoCall{
    "{} zgłosił łączność jako zalogowaną, ale nie wysłał jej danych ADIF, więc nie ma jej w dzienniku. W JTDX "
    "zaznacz „Send logged QSO ADIF data” (Settings → Reporting).",
    "{} reported a contact as logged but sent no ADIF data of it, so it is not in the log. In JTDX, tick “Send "
    "logged QSO ADIF data” (Settings → Reporting)."};

constexpr Message kUnreadableAdif{
    "{} wysłał dane ADIF łączności z {}, których nie da się odczytać, więc nie ma jej w dzienniku",
    "{} sent ADIF data of the contact with {} that cannot be read, so it is not in the log"};
// This form has one placeholder, for the program, where the one above has two.
constexpr Message kUnreadableAdifNoCall{
    "{} wysłał dane ADIF łączności, których nie da się odczytać, więc nie ma jej w dzienniku",
    "{} sent ADIF data of a contact that cannot be read, so it is not in the log"};
constexpr Message kNotJoined{
    "nie można dołączyć do grupy {} na interfejsach {}, więc nie słychać tego, co przez nie przychodzi",
    "cannot join the group {} on the interfaces {}, so nothing that comes through them is heard"};

}  // namespace

std::string unreadable_adif(std::string_view program, std::string_view call) {
    // The choice of form also decides the arguments: the call is passed only to the form that has
    // a place for it.
    return call.empty() ? format(kUnreadableAdifNoCall, program) : format(kUnreadableAdif, program, call);
}
std::string not_joined(std::string_view group, std::string_view interfaces) {
    // The interfaces arrive already joined into one string.
    return format(kNotJoined, group, interfaces);
}

std::string no_logged_adif(std::string_view program, std::string_view call) {
    return call.empty() ? format(kNoLoggedAdifNoCall, program) : format(kNoLoggedAdif, program, call);
}

std::string cannot_listen(std::uint16_t port) { return format(kCannotListen, port); }
std::string invalid_multicast(std::string_view group) { return format(kInvalidMulticast, group); }
std::string not_multicast(std::string_view address) { return format(kNotMulticast, address); }

}  // namespace korvale::wsjtx::messages
