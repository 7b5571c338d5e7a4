// Reading eQSL's inbox page and checking the file link it names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "eqsl/inbox.hpp"
#include "support/english.hpp"
#include "support/error_of.hpp"

namespace korvale::eqsl {
namespace {

using testing_support::error_of;

using EqslInbox = testing::English;

// The tests compare these texts whole, so a message reworded in the parser or the resolver has to
// change here too.
const std::string kNoFile = "eQSL did not give the file of confirmations. Try again in a moment.";
const std::string kLogin =
    "eQSL did not accept the user name or password. Check them in Settings → Confirmations → eQSL.";
const std::string kStrange = "eQSL answered with something korvale does not understand. Nothing was changed.";
const std::string kElsewhere = "eQSL gave a disallowed address for the confirmations file.";
const std::string kConnect = "Cannot connect to eQSL. Try again.";

// An empty error column means the page must parse, and the returned optional is then compared. A
// null link is therefore an expected result of its own, the empty inbox, and not a failure.
TEST_F(EqslInbox, PageGivesTheLinkNoCardsOrAnError) {
    const std::string built = "Your ADIF log file has been built. ";
    struct Case {
        std::string page;
        std::optional<std::string> link;  // none: no cards
        std::string error;                // when not empty, the page fails with it
    };
    // The link's value may stand in double quotes, single quotes or none, and must end in .adi in
    // either letter case, so /x/a.txt is passed over for the second link. An unquoted value stops
    // at a space or at >. A value cut off by the end of the page gives the missing-file error,
    // even if it already reads /a.adi.
    const std::vector<Case> cases = {
        {built + R"(<a href="/x/a.txt">txt</a> <A HREF='/downloadedFiles/SP5ABC.ADI'>ADI</A>)",
         "/downloadedFiles/SP5ABC.ADI", ""},
        {built + "<a href=files/in.adi>adi</a>", "files/in.adi", ""},
        {built + "<a href=files/in.adi title=x>", "files/in.adi", ""},
        {built + "<a href=\"/a.adi", std::nullopt, kNoFile},
        {built + "<a href=/a.adi", std::nullopt, kNoFile},
        {built + "<a href=\"x.ad\">", std::nullopt, kNoFile},
        {built + "no link at all", std::nullopt, kNoFile},
        // The built sentence wins over words of an error page.
        {built + "error password <a href=x.adi>", "x.adi", ""},
        {"<b>Error: You have entered an invalid Password</b>", std::nullopt, kLogin},
        {"ERROR - no such UserName", std::nullopt, kLogin},
        {"You have no log entries for the date range", std::nullopt, ""},
        {"No Records found", std::nullopt, ""},
        {"error: the server is busy", std::nullopt, kStrange},
        {"<html>maintenance</html>", std::nullopt, kStrange},
    };
    for (const Case& c : cases) {
        if (c.error.empty())
            EXPECT_EQ(eqsl_parse_inbox_page(c.page), c.link) << c.page;
        else
            EXPECT_EQ(error_of([&] { eqsl_parse_inbox_page(c.page); }), c.error) << c.page;
    }
}

TEST_F(EqslInbox, LinkOnlyLeadsToTheServiceOverHttps) {
    const std::string base = "https://www.eqsl.cc";
    // Relative links start from /qslcard/, so b.adi stays in that folder and
    // ../downloadedfiles/a.adi climbs out of it. The query holds the password, and the expected
    // addresses carry none of it.
    const std::string page = base + "/qslcard/DownloadInBox.cfm?UserName=SP5ABC&Password=p%26w&HamOnly=1";
    struct Case {
        std::string link;
        std::string address;  // or the error
    };
    // Accepted links come out in one form: leading space and inner tab dropped, host in lower
    // case, port 443 and #part removed, the link's own query kept. A longer host that merely
    // begins with the service's name, a user name before the host, another port or another scheme
    // is refused.
    const std::vector<Case> cases = {
        {"../downloadedfiles/a.adi", "https://www.eqsl.cc/downloadedfiles/a.adi"},
        {"b.adi?x=1#part", "https://www.eqsl.cc/qslcard/b.adi?x=1"},
        {" https://WWW.EQSL.CC/f/c.adi", "https://www.eqsl.cc/f/c.adi"},
        {"https://eqsl.cc/f/d.adi", "https://eqsl.cc/f/d.adi"},
        {"https://www.eqsl.cc:443/f/e.adi", "https://www.eqsl.cc/f/e.adi"},
        {"//www.eqsl.cc/f/g.adi", "https://www.eqsl.cc/f/g.adi"},
        {"/f/\th.adi", "https://www.eqsl.cc/f/h.adi"},
        {"https://evil.example/f.adi", kElsewhere},
        {"https://cc/f.adi", kElsewhere},
        {"https://www.eqsl.cc.evil.example/f.adi", kElsewhere},
        {"https://www.eqsl.cc:8443/f.adi", kElsewhere},
        {"http://www.eqsl.cc/f.adi", kElsewhere},
        {"https://user@www.eqsl.cc/f.adi", kElsewhere},
        {"https://u:p@www.eqsl.cc/f.adi", kElsewhere},
        {"ftp://www.eqsl.cc/f.adi", kElsewhere},
        {"https://[::1/f.adi", kConnect},
    };
    for (const Case& c : cases) {
        std::string got;
        try {
            // Address and error text land in the same variable, so one column serves both
            // outcomes, and a link wrongly accepted shows its address in the failure.
            got = eqsl_resolve_file_link(page, c.link, base);
        } catch (const Error& e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.address) << c.link;
    }
    // A service at a port of its own accepts that port only beside 443.
    EXPECT_EQ(eqsl_resolve_file_link("https://127.0.0.1:7001/q?a=1", "/f.adi", "https://127.0.0.1:7001"),
              "https://127.0.0.1:7001/f.adi");
    // The host is the same here; the differing port alone is enough to refuse the link.
    EXPECT_EQ(error_of([&] {
                  eqsl_resolve_file_link("https://127.0.0.1:7001/q", "https://127.0.0.1:7002/f.adi",
                                         "https://127.0.0.1:7001");
              }),
              kElsewhere);
}

}  // namespace
}  // namespace korvale::eqsl
