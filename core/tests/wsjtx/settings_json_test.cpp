/*
 * Checks how the listener's preferences are read from JSON, and how preferences and status are
 * written back. Written straight from the struct, keys keep the struct's order; going through
 * to_value sorts them by name. The status can carry listener texts that are worded only at the
 * moment of writing, from a message language shared by the whole process. A test therefore sets
 * the language before it writes, and puts Polish (0) back at the end, because the first test
 * expects Polish without choosing it.
 */
#include "wsjtx/settings.hpp"

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "support/error_of.hpp"

namespace korvale::wsjtx {
namespace {

using testing_support::read_error_of;

TEST(WsjtxJson, PreferencesAndStatus) {
    const Preferences empty = json::from_text<Preferences>("{}");
    EXPECT_EQ(empty, Preferences{});
    EXPECT_EQ(json::to_compact(empty), R"({"enabled":false,"port":2237,"multicast":""})");
    EXPECT_EQ(json::to_compact(json::to_value(empty)), R"({"enabled":false,"multicast":"","port":2237})");
    // Reading keeps the spaces around the address and accepts port 80; it checks types and ranges,
    // not whether the values are usable.
    const Preferences spaced = json::from_text<Preferences>(R"({"multicast":" 239.1.1.1 ","port":80})");
    EXPECT_EQ(json::to_compact(spaced), R"({"enabled":false,"port":80,"multicast":" 239.1.1.1 "})");
    // The port has to be a whole number from 0 to 65535. So 65536 fails by one, 2237.0 fails for
    // being written as a floating point number, and a quoted 2237 for being a string. Key names
    // are case-sensitive, and an unknown one is an error instead of being ignored.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"port":2237.0})", "invalid type: floating point `2237.0`, expected u16"},
        {R"({"port":"2237"})", "invalid type: string \"2237\", expected u16"},
        {R"({"port":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"port":65536})", "invalid value: integer `65536`, expected u16"},
        {R"({"multicast":null})", "invalid type: null, expected a string"},
        {R"({"Port":1})", "unknown field `Port`, expected one of `enabled`, `port`, `multicast`"},
        {"null", "invalid type: null, expected struct Preferences"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(read_error_of([&] { json::from_text<Preferences>(input); }), expected) << input;

    // An unset optional is written as null rather than left out, so a reader finds the same keys
    // in an idle status as in a full one.
    EXPECT_EQ(json::to_compact(json::to_value(Status{})),
              R"({"client":null,"connection":"none","duplicates":0,"error":null,"heard_at":null,"last":null,)"
              R"("listening":false,"logged":0,"not_joined":null,"refused":0,"refused_from":null,"refused_local":false,)"
              R"("version":null})");
    // Filled by position, so the values must follow the order of the struct's members; a member
    // added in the middle shifts those after it.
    const Status heard{true,
                       "WSJT-X",
                       "2.7.0",
                       1767225600,
                       3,
                       1,
                       "SP5ABC · 20m · FT8",
                       std::nullopt,
                       ProgramPresence::silent,
                       2,
                       "192.168.1.20",
                       true,
                       ListenerText::not_joined("239.255.0.1", "eth1", ENOBUFS)};
    // The 105 in the expected text is the number Linux gives ENOBUFS.
    EXPECT_EQ(
        json::to_compact(heard),
        R"({"listening":true,"client":"WSJT-X","version":"2.7.0","heard_at":1767225600,"logged":3,)"
        R"("duplicates":1,"last":"SP5ABC · 20m · FT8","error":null,"connection":"silent","refused":2,)"
        R"("refused_from":"192.168.1.20","refused_local":true,"not_joined":"nie można dołączyć do grupy )"
        R"(239.255.0.1 na interfejsach eth1, więc nie słychać tego, co przez nie przychodzi: błąd systemu 105"})");
}

// A listener's own text is put into words when it is written, so one that
// stands in the status reads in the language chosen since; a text another
// module made stays as it was made.
TEST(WsjtxJson, ListenerTextsAreWrittenInTheLanguageOfTheMoment) {
    Status failed;
    // Made once, before a language is chosen, then written twice. The same object has to give both
    // wordings.
    failed.error = ListenerText::cannot_listen(2237, EADDRINUSE);
    set_message_language(0);
    const std::string polish = json::to_compact(failed);
    set_message_language(1);
    const std::string english = json::to_compact(failed);
    // The Polish check stops at the colon and leaves the system's own error text out; the English
    // one includes it, with the Linux number 98.
    EXPECT_NE(polish.find(R"("error":"nie można nasłuchiwać na porcie UDP 2237; zajmuje go inny program: )"),
              std::string::npos)
        << polish;
    EXPECT_NE(english.find("\"error\":\"cannot listen on UDP port 2237; another program holds it: Address already "
                           "in use (os error 98)\""),
              std::string::npos)
        << english;
    // Details passed in, such as "field CALL has no length", stand unchanged in both languages;
    // only the sentence around them is translated. A text from made() has no such sentence and
    // reads the same in both.
    const struct {
        ListenerText text;
        const char* polish;
        const char* english;
    } cases[] = {
        {ListenerText::invalid_multicast("x"), "nieprawidłowy adres multicast x", "invalid multicast address x"},
        {ListenerText::not_multicast("10.0.0.1"),
         "10.0.0.1 nie jest adresem multicast (224.0.0.0\u2013239.255.255.255)",
         "10.0.0.1 is not a multicast address (224.0.0.0\u2013239.255.255.255)"},
        {ListenerText::no_logged_adif("JTDX", ""),
         "JTDX zgłosił łączność jako zalogowaną, ale nie wysłał jej danych ADIF, więc nie ma jej w dzienniku. W JTDX "
         "zaznacz „Send logged QSO ADIF data” (Settings → Reporting).",
         "JTDX reported a contact as logged but sent no ADIF data of it, so it is not in the log. In JTDX, tick “Send "
         "logged QSO ADIF data” (Settings → Reporting)."},
        {ListenerText::unreadable_adif("JTDX", "SP9XYZ", "field CALL has no length"),
         "JTDX wysłał dane ADIF łączności z SP9XYZ, których nie da się odczytać, więc nie ma jej w dzienniku: field "
         "CALL has no length",
         "JTDX sent ADIF data of the contact with SP9XYZ that cannot be read, so it is not in the log: field CALL has "
         "no length"},
        {ListenerText::made("field CALL is empty"), "field CALL is empty", "field CALL is empty"},
    };
    for (const auto& c : cases) {
        set_message_language(0);
        EXPECT_EQ(c.text.text(), c.polish);
        set_message_language(1);
        EXPECT_EQ(c.text.text(), c.english);
    }
    // The language outlives the test, so it is set back for whichever test runs next in this
    // process.
    set_message_language(0);
}

}  // namespace
}  // namespace korvale::wsjtx
