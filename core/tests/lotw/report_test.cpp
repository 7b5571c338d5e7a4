// The pieces of a report download that need no server: the query's
// encoding and the header's last-QSL stamp.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lotw/receive.hpp"
#include "lotw/report.hpp"

namespace korvale::lotw {
namespace {

// The whole address is compared as text, so a changed order of the pairs fails as surely as a
// wrong encoding.
TEST(LotwReport, QueryPairsAreFormEncodedInTheirOrder) {
    EXPECT_EQ(lotw_report_url("https://h", "Q5ABC", "p&w+d", ""),
              "https://h/lotwuser/lotwreport.adi?login=Q5ABC&password=p%26w%2Bd&qso_query=1&qso_qsl=yes"
              "&qso_qsldetail=yes&qso_qslsince=1900-01-01");
    // The slash of a portable call must become %2F, and the space and colons of the since become +
    // and %3A.
    EXPECT_EQ(lotw_report_url("https://h", "Q5ABC/P", "x", "2024-05-02 11:22:33"),
              "https://h/lotwuser/lotwreport.adi?login=Q5ABC%2FP&password=x&qso_query=1&qso_qsl=yes"
              "&qso_qsldetail=yes&qso_qslsince=2024-05-02+11%3A22%3A33");
}

TEST(LotwReport, LastQslStampIsReadFromTheHeaderOnly) {
    // Ends the header and adds one record, so most cases differ only in the header before it.
    const std::string tail = "<eoh>\n<CALL:5>Q1ABC<eor>\n";
    // Lengths count bytes: 2024-05-02 11:22:33 is 19, the longest value accepted here, and the
    // same with a Z is 20 and refused. ł has two bytes, so a length of 1 would cut it in half.
    // 18446744073709551616 is 2 to the 64th, one more than 64 bits hold. A bad field gives no
    // stamp instead of an error.
    const struct {
        const char* name;
        std::string report;
        std::optional<std::string> stamp;
    } cases[] = {
        {"a date and time", "Report\n<APP_LoTW_LASTQSL:19>2024-05-02 11:22:33\n" + tail, "2024-05-02 11:22:33"},
        {"any letter case of name and end", "<app_lotw_lastqsl:10>2024-05-02<EOH>", "2024-05-02"},
        {"a type and spaces in the specifier", "<APP_LOTW_LASTQSL: +10 :D>2024-05-02" + tail, "2024-05-02"},
        {"the value trimmed", "<APP_LOTW_LASTQSL:14>  2024-05-02\t\n" + tail, "2024-05-02"},
        {"the value as written, not lower-cased", "<APP_LOTW_LASTQSL:3>AbC" + tail, "AbC"},
        {"only the first field counts", "<APP_LOTW_LASTQSL:4>2023<APP_LOTW_LASTQSL:4>2024" + tail, "2023"},
        {"20 bytes is too long", "<APP_LOTW_LASTQSL:20>2024-05-02 11:22:33Z" + tail, std::nullopt},
        {"blank after trimming", "<APP_LOTW_LASTQSL:3>   " + tail, std::nullopt},
        {"a length past the header end", "<APP_LOTW_LASTQSL:40>2024-05-02 11:22:33\n" + tail, std::nullopt},
        {"a length that splits a character", "<APP_LOTW_LASTQSL:1>ł" + tail, std::nullopt},
        {"a length with a sign of its own twice", "<APP_LOTW_LASTQSL:++4>2024" + tail, std::nullopt},
        {"a length beyond 64 bits", "<APP_LOTW_LASTQSL:18446744073709551616>2024" + tail, std::nullopt},
        {"an empty length", "<APP_LOTW_LASTQSL:>2024" + tail, std::nullopt},
        {"a specifier never closed in the header", "<APP_LOTW_LASTQSL:4" + tail, std::nullopt},
        {"the field only among the records", "Report\n" + tail + "<APP_LOTW_LASTQSL:4>2024<eor>", std::nullopt},
        {"no header end", "<html>Username/password incorrect</html>", std::nullopt},
    };
    // The case name is printed on a mismatch, and the loop goes on to the remaining cases.
    for (const auto& c : cases) EXPECT_EQ(lotw_last_qsl_stamp(c.report), c.stamp) << c.name;
}

}  // namespace
}  // namespace korvale::lotw
