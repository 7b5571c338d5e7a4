// One message at a time over a real encrypted session.
#include "sync/session_messages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/error.hpp"
#include "logbooks/membership.hpp"
#include "network/support/memory_stream.hpp"
#include "support/error_of.hpp"
#include "sync/answer.hpp"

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

// A joiner of an earlier version shows the host's words after "peer: "; this
// one finds the refusal by its mark and says it in its operator's language.
TEST(SessionMessages, ASpentInvitationIsKnownByItsMark) {
    auto p = testing_support::session_pair();
    write_message(p.initiator, Message(ErrorReply{std::string(kRejectedInvitationUsed)}));
    write_message(p.initiator, Message(ErrorReply{"request rejected; check peer authorization"}));
    for (const bool spent : {true, false}) {
        try {
            read_message(p.responder);
            ADD_FAILURE() << "no refusal";
        } catch (const Error& e) {
            EXPECT_EQ(e.carries(logbooks::kInvitationUsed), spent) << e.message();
            if (spent) {
                EXPECT_EQ(e.message(), "peer: request rejected; the invitation was already used by another device");
            }
        }
    }
}

}  // namespace
}  // namespace korvale::sync
