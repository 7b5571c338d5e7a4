// One message at a time over a real encrypted session.
#include "sync/session_messages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "network/support/memory_stream.hpp"
#include "support/error_of.hpp"

namespace korvale::sync {
namespace {

using testing_support::error_of;

TEST(SessionMessages, CarriesMessagesAndTurnsAPeersErrorIntoOurs) {
    auto p = testing_support::session_pair();
    const char* refusal = "request rejected; check peer authorization, protocol and event history";
    write_message(p.initiator, Message(Ack{"abc"}));
    write_message(p.initiator, Message(ErrorReply{refusal}));
    write_message(p.initiator, Message(ErrorReply{""}));
    network::write_message_text(p.initiator, R"({"type":"ack"})");

    EXPECT_EQ(read_message(p.responder), Message(Ack{"abc"}));
    EXPECT_EQ(error_of([&] { read_message(p.responder); }), std::string("peer: ") + refusal);
    EXPECT_EQ(error_of([&] { read_message(p.responder); }), "peer: ");
    EXPECT_EQ(error_of([&] { read_message(p.responder); }), "missing field `state_hash`");
}

}  // namespace
}  // namespace korvale::sync
