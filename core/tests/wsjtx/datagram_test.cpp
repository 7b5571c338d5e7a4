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

std::string shown(const WsjtxMessage& m) {
    if (const auto* h = std::get_if<Heartbeat>(&m)) return "heartbeat " + h->id + " [" + h->version + "]";
    if (const auto* l = std::get_if<LoggedAdif>(&m)) return "logged " + l->id + " [" + l->adif + "]";
    return "other";
}

std::string read(const Bytes& bytes) {
    std::string out;
    const std::string error = error_of([&] { out = shown(parse_wsjtx_datagram(bytes)); }, "");
    return error.empty() ? out : error;
}

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST(ParseWsjtxDatagram, KindsAndFaults) {
    const Bytes beat = Datagram::heartbeat("WSJT-X", "2.6.1").bytes;
    const struct {
        const char* what;
        Bytes bytes;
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
        {"a contact logged as fields (type 5) is passed over", Datagram::head(5).text("SP9XYZ").bytes, "other"},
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
    for (const auto& c : cases) EXPECT_EQ(read(c.bytes), c.expected) << c.what;
}

TEST(ReadWsjtxString, MovesPastTheTextOrStays) {
    const Bytes bytes = Datagram().text("ab").null_text().u32(9).raw("xyz").bytes;
    Reader reader{bytes, 0};
    EXPECT_EQ(read_wsjtx_string(reader), "ab");
    EXPECT_EQ(reader.at, 6u);
    EXPECT_EQ(read_wsjtx_string(reader), "");
    EXPECT_EQ(reader.at, 10u);
    EXPECT_EQ(error_of([&] { read_wsjtx_string(reader); }), "truncated WSJT-X message");
    EXPECT_EQ(reader.at, 10u);
}

}  // namespace
}  // namespace korvale::wsjtx
