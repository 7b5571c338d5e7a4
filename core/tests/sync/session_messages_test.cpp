// One message at a time over a session that carries message texts.
#include "sync/session_messages.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/error_of.hpp"

namespace korvale::sync {
namespace {

struct FakeSession {
    std::vector<std::string> sent;
    std::deque<Bytes> incoming;
};
void write_message_text(FakeSession& s, std::string_view json) { s.sent.emplace_back(json); }
Bytes read_message_text(FakeSession& s) {
    Bytes next = std::move(s.incoming.front());
    s.incoming.pop_front();
    return next;
}

TEST(SessionMessages, WritesTextsAndTurnsAPeersErrorIntoOurs) {
    FakeSession s;
    write_message(s, Message(Ack{"abc"}));
    EXPECT_EQ(s.sent, (std::vector<std::string>{R"({"type":"ack","state_hash":"abc"})"}));

    const char* refusal = "request rejected; check peer authorization, protocol and event history";
    s.incoming = {to_bytes(s.sent[0]), to_bytes(serialize_message(Message(ErrorReply{refusal}))),
                  to_bytes(R"({"type":"ack"})"), to_bytes("[\"error\",\"\"]")};
    EXPECT_EQ(read_message(s), Message(Ack{"abc"}));
    EXPECT_EQ(testing_support::error_of([&] { read_message(s); }), std::string("peer: ") + refusal);
    EXPECT_EQ(testing_support::error_of([&] { read_message(s); }), "missing field `state_hash`");
    EXPECT_EQ(testing_support::error_of([&] { read_message(s); }), "peer: ");
}

}  // namespace
}  // namespace korvale::sync
