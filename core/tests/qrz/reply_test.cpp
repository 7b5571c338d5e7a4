// The QRZ reply reader, the form body, and the judging of RESULT and REASON
// with the key masked, as tables of whole reply texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.hpp"
#include "qrz/errors.hpp"
#include "qrz/reply.hpp"
#include "qrz/service.hpp"
#include "support/error_of.hpp"

namespace korvale::qrz {
namespace {

using testing_support::error_of;

// Feeds whole reply texts to the reader and whole replies to the judge, and compares the resulting
// fields or messages with tables. The message language is a setting shared by the process, 1 for
// English and 0 for Polish, so this fixture sets it before a test and puts it back after. A
// request posts form fields, and the text that comes back is parsed into fields under upper-case
// names, from which RESULT and REASON are then judged.
class English : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
};

// Every field as NAME=value joined by "|", or the error with its causes.
std::string read(std::string_view text) {
    std::string out;
    try {
        // The fields come out sorted by name, so COUNT stands before RESULT whatever their order
        // in the reply.
        for (const auto& [name, value] : parse_qrz_reply(text)) out += (out.empty() ? "" : "|") + name + "=" + value;
    } catch (const Error& e) {
        return "error: " + e.full_text();
    }
    return out;
}

TEST_F(English, RepliesReadTolerantly) {
    // An ampersand starts a new field only when a plain name and an equals sign follow, so
    // bad&data stays one value and so does OK&A-B=1. An ADIF value with &lt; in it has its
    // entities decoded and keeps + and %41 as written; without it, percent codes and + are
    // decoded. Number entities must be decimal and name a valid character, so &#55296; stays as
    // text. Broken percent codes stay too, but decoded bytes that are not UTF-8 fail the reply.
    const struct {
        std::string text, fields;
    } cases[] = {
        {"RESULT=OK&COUNT=12", "COUNT=12|RESULT=OK"},
        {"result=OK", "RESULT=OK"},
        {"RESULT=OK&result=FAIL", "error: Repeated QRZ response field."},
        {"\r\nRESULT=OK\r\n", "RESULT=OK"},
        {"&RESULT=OK", "RESULT=OK"},
        {"RESULT=OK&", "RESULT=OK&"},
        {"REASON=bad&data", "REASON=bad&data"},
        {"REASON=a&b=c", "B=c|REASON=a"},
        {"REASON=a&&b", "REASON=a&&b"},
        {"hello", "error: Invalid QRZ response."},
        {"=x", "error: Invalid QRZ response."},
        {"", ""},
        {"X=a=b", "X=a=b"},
        {"X=", "X="},
        {"ADIF=&lt;call:6&gt;N0CALL&lt;eor&gt;", "ADIF=<call:6>N0CALL<eor>"},
        {"ADIF=%3Ccall%3A6%3EN0CALL+x", "ADIF=<call:6>N0CALL x"},
        {"ADIF=&lt;a&gt;a+b%41&#65;&#+65;&#x41;&#-1;&#55296;&#1114112;&#322;",
         "ADIF=<a>a+b%41AA&#x41;&#-1;&#55296;&#1114112;ł"},
        {"ADIF=&lt;a&gt;&amp;&quot;&apos;&#39;&bogus&lt;", "ADIF=<a>&\"''&bogus<"},
        {"ADIF=&lt;&x", "ADIF=<&x"},
        {"X=100%", "X=100%"},
        {"X=%zz", "X=%zz"},
        {"X=%4", "X=%4"},
        {"X=%41%c5%82", "X=Ał"},
        // the cause is the decoder's description, as for the whole body
        {"X=%FF", "error: Invalid QRZ encoding.: invalid utf-8 sequence of 1 bytes from index 0"},
        {"X=a%C5", "error: Invalid QRZ encoding.: incomplete utf-8 byte sequence from index 1"},
        {"X=%C5%41", "error: Invalid QRZ encoding.: invalid utf-8 sequence of 1 bytes from index 0"},
        {"RESULT=OK&A-B=1", "RESULT=OK&A-B=1"},
        {"A-B=1", "error: Invalid QRZ response."},
        {"RESULT=OK&A B=1", "RESULT=OK&A B=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.text), c.fields) << c.text;
}

TEST_F(English, FormBodyEscapesEveryByteButTheUnreserved) {
    const struct {
        std::string value, encoded;
    } cases[] = {
        {"MAX:250,AFTERLOGID:0", "MAX%3A250%2CAFTERLOGID%3A0"},
        {"a b&c=d+e<f>", "a%20b%26c%3Dd%2Be%3Cf%3E"},
        {"ł", "%C5%82"},
        {"Az09-._~", "Az09-._~"},
        {"", ""},
    };
    // Escaping goes byte by byte, so one letter outside ASCII gives two codes, and a space becomes
    // %20 rather than a plus.
    for (const auto& c : cases) EXPECT_EQ(qrz_percent_encode(c.value), c.encoded) << c.value;
    const std::vector<FormField> fields{{"KEY", "k-1"}, {"ACTION", "FETCH"}, {"OPTION", "BETWEEN:a+b,"}};
    EXPECT_EQ(qrz_form_body(fields), "KEY=k-1&ACTION=FETCH&OPTION=BETWEEN%3Aa%2Bb%2C");
}

TEST_F(English, RequestSendsKeyActionAndOneMoreField) {
    std::vector<std::string> sent;
    std::string reply = "RESULT=OK&COUNT=1";
    // The service captures the reply by reference, so assigning to it later changes what the next
    // request receives.
    const QrzLogbookService service{.post_form = [&](std::span<const FormField> fields) {
        for (const auto& f : fields) sent.push_back(std::string(f.name) + "=" + std::string(f.value));
        return reply;
    }};
    EXPECT_EQ(qrz_request(service, "K", "STATUS").at("COUNT"), "1");
    qrz_request(service, "K", "INSERT", FormField{"ADIF", "<call:1>X"});
    EXPECT_EQ(sent, (std::vector<std::string>{"KEY=K", "ACTION=STATUS", "KEY=K", "ACTION=INSERT", "ADIF=<call:1>X"}));
    // Another service than the real one is held to the same size bound.
    reply = std::string(kReplyLimit + 1, 'x');
    // One byte over the limit is refused for its size, before the text could fail as a malformed
    // reply.
    EXPECT_EQ(error_of([&] { qrz_request(service, "K", "STATUS"); }), "The QRZ response is too large.");
}

const std::string kReplyKey = "AB12-CD34-EF56";

// The judged reply's message, "ok" for a success.
std::string judged(const QrzReply& reply, const std::string& key = kReplyKey) {
    // A reply judged good throws nothing, and the fallback text is returned.
    return error_of([&] { qrz_result_error(reply, key); }, "ok");
}

TEST(QrzRefusals, MessagesInBothLanguages) {
    const std::string long_reason(500, 'x');
    // The limit of 300 counts characters, not bytes: 299 letters and the two-byte ł fit, and the
    // last letter is cut.
    const std::string polish_reason = std::string(299, 'x') + "łó";
    // Success needs exactly OK, so "ok" and "OK " are turned down. A reason is trimmed, and a
    // blank one counts as none. When it holds markers, the text after the last REASON: and up to
    // the next EXTENDED: is used, here "duplicate". The key is masked with or without its hyphens
    // and in either case, and the mask reads the same in both languages.
    const struct {
        QrzReply reply;
        std::string en, pl;
    } cases[] = {
        {{{"RESULT", "OK"}, {"REASON", "whatever"}}, "ok", "ok"},
        {{}, "QRZ answered without a result. Try again.", "QRZ odpowiedział bez wyniku. Spróbuj ponownie."},
        {{{"RESULT", "AUTH"}, {"REASON", "Invalid API Key"}},
         "QRZ did not recognise the key. Copy the API key from the logbook settings at logbook.qrz.com \u2014 it is "
         "not your QRZ password or XML lookup key.",
         "QRZ nie rozpoznał klucza. Skopiuj klucz API z ustawień dziennika na logbook.qrz.com \u2014 to nie jest "
         "hasło do QRZ ani klucz wyszukiwania XML."},
        {{{"RESULT", "AUTH"}, {"REASON", "user has no subscription"}},
         "QRZ refused access (user has no subscription). The Logbook API needs an active QRZ subscription (XML or "
         "higher) of the logbook's owner.",
         "QRZ odmówił dostępu (user has no subscription). Logbook API wymaga aktywnego abonamentu QRZ (XML lub "
         "wyższego) właściciela dziennika."},
        {{{"RESULT", "AUTH"}, {"REASON", "  "}},
         "QRZ refused access. The Logbook API needs an active QRZ subscription (XML or higher) of the logbook's owner.",
         "QRZ odmówił dostępu. Logbook API wymaga aktywnego abonamentu QRZ (XML lub wyższego) właściciela "
         "dziennika."},
        {{{"RESULT", "FAIL"}},
         "QRZ turned the request down (FAIL) without saying why.",
         "QRZ odrzucił zapytanie (FAIL) i nie podał powodu."},
        {{{"RESULT", "ok"}, {"REASON", ""}},
         "QRZ turned the request down (ok) without saying why.",
         "QRZ odrzucił zapytanie (ok) i nie podał powodu."},
        {{{"RESULT", "OK "}},
         "QRZ turned the request down (OK ) without saying why.",
         "QRZ odrzucił zapytanie (OK ) i nie podał powodu."},
        {{{"RESULT", "FAIL"}, {"REASON", "wrong station_callsign"}},
         "QRZ: wrong station_callsign",
         "QRZ: wrong station_callsign"},
        {{{"RESULT", "FAIL"}, {"REASON", "x REASON:first REASON: duplicate EXTENDED: more EXTENDED: x"}},
         "QRZ: duplicate",
         "QRZ: duplicate"},
        {{{"RESULT", "FAIL"}, {"REASON", "key ab12cd34ef56 and AB12-cd34-EF56 refused"}},
         "QRZ: key [klucz] and [klucz] refused",
         "QRZ: key [klucz] and [klucz] refused"},
        {{{"RESULT", "FAIL"}, {"REASON", "  " + long_reason + "  "}},
         "QRZ: " + std::string(300, 'x'),
         "QRZ: " + std::string(300, 'x')},
        {{{"RESULT", "FAIL"}, {"REASON", polish_reason}},
         "QRZ: " + std::string(299, 'x') + "ł",
         "QRZ: " + std::string(299, 'x') + "ł"},
    };
    for (const auto& c : cases) {
        set_message_language(1);
        EXPECT_EQ(judged(c.reply), c.en);
        set_message_language(0);
        EXPECT_EQ(judged(c.reply), c.pl);
    }
    // The phrase is found after the key is masked and the case folded.
    set_message_language(1);
    // The first 31 characters are the opening sentence and its space, enough to tell this answer
    // from the one about a subscription.
    EXPECT_EQ(judged({{"RESULT", "AUTH"}, {"REASON", "INVALID api KEY provided"}}).substr(0, 31),
              "QRZ did not recognise the key. ");
}

TEST(QrzRefusals, KeyMaskedWhereverItStands) {
    // Replaced text is not searched again: the mask itself contains k and l, yet "kkk" gives three
    // masks and "lucz" one. An empty key matches nothing, since it would otherwise fit at every
    // position. A key of nothing but a hyphen is still found as written, although hyphens are
    // otherwise skipped in the comparison.
    const struct {
        std::string text, key, masked;
    } cases[] = {
        {"key AB12-CD34 in request", "ab12-cd34", "key [klucz] in request"},
        {"AB12CD34&AB12-CD34", "AB12-CD34", "[klucz]&[klucz]"},
        {"kkk", "k", "[klucz][klucz][klucz]"},
        {"lucz", "l", "[klucz]ucz"},
        {"nothing here", "", "nothing here"},
        {"--", "-", "[klucz][klucz]"},
        {"zażółć AB", "ab", "zażółć [klucz]"},
    };
    for (const auto& c : cases) EXPECT_EQ(qrz_redact_key(c.text, c.key), c.masked) << c.text;
}

}  // namespace
}  // namespace korvale::qrz
