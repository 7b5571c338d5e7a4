// The datagram reader on datagrams built as WSJT-X lays them out: the kinds
// it reads, the ones it passes over, and every way a datagram can end too
// soon.
#include "wsjtx/datagram.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "support/datagrams.hpp"
#include "support/error_of.hpp"

namespace korvale::wsjtx {
namespace {

using testing::Datagram;
using testing_support::error_of;

// Turns a message into one line of text, so that a table row can compare the kind and its fields
// at once. Kinds without a branch here come out as "other".
std::string shown(const WsjtxMessage& m) {
    if (const auto* h = std::get_if<Heartbeat>(&m)) return "heartbeat " + h->id + " [" + h->version + "]";
    if (const auto* l = std::get_if<LoggedAdif>(&m))
        return (l->latin1 ? "logged (latin-1) " : "logged ") + l->id + " [" + l->adif + "]";
    if (const auto* q = std::get_if<QsoLogged>(&m))
        return "qso logged " + q->id + " [" + q->call + "|" + q->comment + "|" + q->name + "]";
    if (const auto* c = std::get_if<Closed>(&m)) return "closed " + c->id;
    return "other";
}

// Gives either the message as text or the error's text. The empty second argument is what error_of
// returns when nothing is thrown, so an empty error means that out was filled.
std::string read(const Bytes& bytes) {
    std::string out;
    const std::string error = error_of([&] { out = shown(parse_wsjtx_datagram(bytes)); }, "");
    return error.empty() ? out : error;
}

// Works on its own copy, so one datagram can be cut at several places. The size has to be below
// the length, as resize would otherwise add bytes.
Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(ParseWsjtxDatagram, KindsAndFaults) {
    // The cuts of this datagram rely on the layout: magic number, schema and type take 4 bytes
    // each, 12 in all, and the id's count follows. Cut to 11 bytes it lacks the end of its type;
    // cut to 14 it has half of the count.
    const Bytes beat = Datagram::heartbeat("WSJT-X", "2.6.1").bytes;
    // A missing part is an error in a heartbeat, a logged ADIF text or a close. Type 5 differs:
    // once its id is read, a fault further on keeps the fields read so far and leaves the others
    // blank. The id is read for each type, so a bad id count fails there too. In the row with an
    // offset, the byte 2 is followed by four more, 0x00000E10 or 3600 seconds, which must be
    // skipped to reach the call.
    const struct {
        const char* what;
        Bytes bytes;
        // Holds the text from shown or the error's text, whichever read is to return.
        std::string expected;
    } cases[] = {
        {"a heartbeat; its revision after the version is ignored", beat, "heartbeat WSJT-X [2.6.1]"},
        {"a heartbeat with a null version", Datagram::head(0, "JTDX").u32(3).null_text().bytes, "heartbeat JTDX []"},
        {"a logged contact", Datagram::logged("<call:4>SP9X <eor>").bytes, "logged WSJT-X [<call:4>SP9X <eor>]"},
        {"bytes after the ADIF text", Datagram::logged("x").raw("tail").bytes, "logged WSJT-X [x]"},
        {"a null id", Datagram().u32(0xADBCCBDAu).u32(3).u32(12).null_text().text("a").bytes, "logged  [a]"},
        {"the schema is not checked",
         Datagram().u32(0xADBCCBDAu).u32(0xFFFFFFFFu).u32(0).text("M").u32(0).text("v").bytes, "heartbeat M [v]"},
        {"a status message (type 1)", Datagram::head(1).u32(14074000).bytes, "other"},
        {"a contact logged as fields (type 5)",
         Datagram::qso_logged("SP9XYZ", "WSJT-X", testing::kWsjtx261QsoLoggedComment, testing::kWsjtx261QsoLoggedName)
             .bytes,
         "qso logged WSJT-X [SP9XYZ|Grüße · 73 de Łukasz|Jürgen Müller]"},
        {"its end time with an offset from UTC",
         Datagram::head(5).u32(0).u32(2'460'432).u32(0).raw(std::string_view("\2\0\0\x0e\x10", 5)).text("SP9XYZ").bytes,
         "qso logged WSJT-X [SP9XYZ||]"},
        {"its end time in a named time zone, which is not read", Datagram::head(5).u32(0).u32(1).u32(0).raw("\3").bytes,
         "qso logged WSJT-X [||]"},
        {"its fields cut short", Datagram::head(5, "JTDX").u32(0).bytes, "qso logged JTDX [||]"},
        {"its fields cut short after the call", cut(Datagram::qso_logged("SP9XYZ").bytes, 50),
         "qso logged JTDX [SP9XYZ||]"},
        {"an ADIF text in ISO-8859-1, as WSJT-X 2.6.1 sends it", Datagram::logged(testing::kWsjtx261LoggedLatin1).bytes,
         "logged (latin-1) WSJT-X [<comment:20>Grüße · 73 de ?ukasz <name:13>Jürgen Müller]"},
        {"an ADIF text in UTF-8, as JTDX sends it", Datagram::logged("<name:13>Jürgen Müller <eor>", "JTDX").bytes,
         "logged JTDX [<name:13>Jürgen Müller <eor>]"},
        {"a program closing (type 6)", Datagram::head(6, "JTDX").bytes, "closed JTDX"},
        {"a close with its id cut short", Datagram().u32(0xADBCCBDAu).u32(2).u32(6).u32(4).raw("JT").bytes,
         "truncated WSJT-X message"},
        {"an unknown type with nothing after its id", Datagram::head(99).bytes, "other"},
        {"invalid UTF-8 becomes U+FFFD",
         Datagram::head(0,
                        "a\xFF"
                        "b\xE2\x82")
             .u32(0)
             .text("")
             .bytes,
         "heartbeat a\uFFFDb\uFFFD []"},
        {"three bytes", Bytes{0xAD, 0xBC, 0xCB}, "truncated WSJT-X message"},
        {"nothing at all", Bytes{}, "truncated WSJT-X message"},
        {"a wrong magic number", Datagram().u32(0xADBCCBDBu).u32(2).u32(0).text("x").bytes, "not a WSJT-X message"},
        {"a right magic number and too short a head", cut(beat, 11), "truncated WSJT-X message"},
        {"no room for the id's count", cut(beat, 14), "truncated WSJT-X message"},
        {"an id count past the end", Datagram().u32(0xADBCCBDAu).u32(2).u32(0).u32(7).raw("WSJT").bytes,
         "truncated WSJT-X message"},
        {"an id count past the end of another kind", Datagram().u32(0xADBCCBDAu).u32(2).u32(5).u32(100).bytes,
         "truncated WSJT-X message"},
        {"a heartbeat without its schema", Datagram::head(0).bytes, "truncated WSJT-X message"},
        {"a heartbeat with half its schema", Datagram::head(0).raw(std::string_view("\0\0", 2)).bytes,
         "truncated WSJT-X message"},
        {"a heartbeat without its version", Datagram::head(0).u32(3).bytes, "truncated WSJT-X message"},
        {"a version count of 2^31", Datagram::head(0).u32(3).u32(0x80000000u).raw("2.6").bytes,
         "truncated WSJT-X message"},
        {"a logged contact without its text", Datagram::head(12).bytes, "truncated WSJT-X message"},
        {"an ADIF count one past the end", Datagram::head(12).u32(5).raw("<eor").bytes, "truncated WSJT-X message"},
    };
    // EXPECT rather than ASSERT, so that one failing row does not hide those after it.
    for (const auto& c : cases) EXPECT_EQ(read(c.bytes), c.expected) << c.what;
}

TEST(ReadWsjtxString, MovesPastTheTextOrStays) {
    // Three texts in a row: "ab" takes 4 + 2 = 6 bytes, the null text only its 4-byte count, and
    // the last one claims 9 bytes where 3 follow.
    const Bytes bytes = Datagram().text("ab").null_text().u32(9).raw("xyz").bytes;
    Reader reader{bytes, 0};
    EXPECT_EQ(read_wsjtx_string(reader), "ab");
    EXPECT_EQ(reader.at, 6u);
    // A null text reads as an empty string, yet its count is still consumed: the position goes
    // from 6 to 10.
    EXPECT_EQ(read_wsjtx_string(reader), "");
    EXPECT_EQ(reader.at, 10u);
    EXPECT_EQ(error_of([&] { read_wsjtx_string(reader); }), "truncated WSJT-X message");
    // After the failure the position is back before the count, at 10 and not 14, so a failed read
    // consumes nothing.
    EXPECT_EQ(reader.at, 10u);
}

}  // namespace
}  // namespace korvale::wsjtx
