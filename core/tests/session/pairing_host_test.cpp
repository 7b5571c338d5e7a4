// The answering side of pairing over a session in memory, and the joining
// side against a host the test plays: the checks before an attempt is
// taken, the window's one waiting device, the operator's answer against a
// code that changed, invitation requests, the joining address kept or
// dropped, and the joiner's refusals of a host's exchange and proof.
#include "pairing/host.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/encoding.hpp"
#include "base/messages.hpp"
#include "crypto/keys.hpp"
#include "logbooks/store.hpp"
#include "network/support/memory_stream.hpp"
#include "pairing/code.hpp"
#include "pairing/spake2.hpp"
#include "pairing/ticket.hpp"
#include "session/support/test_session.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/settings.hpp"
#include "store/sqlite.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "sync/session_messages.hpp"

namespace korvale::pairing {
namespace {

using testing_support::error_of;
constexpr std::int64_t kSecond = 1'000'000'000;

using session::testing::TestSession;

// A host whose pairing window is open on code 00000042, and a joining device ready to ask. The
// window runs on a fake clock, so it ends only when a test advances it, and the hooks act on the
// same session whose state the tests read.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        logbooks::init_store(dir_.path() / "host", "shack", true, identities_.store);
        session_ = std::make_shared<TestSession>(dir_.path() / "host", identities_.store);
        // Set before the deadline is worked out below, so the session and the deadline go by the
        // same clock.
        session_->set_monotonic_clock(clock_);
        store_.emplace(session::open_joined_store(*session_));
        hooks_ = std::make_shared<LogbookPairingHooks>(*session_);
        session_->connection_state().with([&](session::ConnectionState& s) {
            s.pairing_code = "00000042";
            s.pairing_deadline_ns = clock_.now_ns() + kWindowSeconds * kSecond;
        });
        // The joining device's record, bound to the initiator's key of the session pair.
        joiner_.id = new_uuid_v4();
        joiner_.name = "rig";
        joiner_.signing_key = store::load_identity(store_->connection).device.signing_key;
        // The host compares the record's transport key with the key that opened the session, so it
        // has to be the public half of the initiator's secret; another key ends in "pairing
        // transport binding mismatch".
        Bytes secret = hex_decode(testing_support::kInitiatorSecret).value();
        joiner_.transport_key = crypto::x25519_public_key_hex(SecretBytes::take(secret));
    }
    void TearDown() override { set_message_language(0); }

    // Gives f's result by value. Callers that only assign end in ", 0", so an int comes back and
    // not a copy of the field.
    template <class F>
    auto state(F f) {
        return session_->connection_state().with([&](session::ConnectionState& s) { return f(s); });
    }
    // The host answers `first` on its thread while `joiner` plays the other
    // end; gives the host's failure, or "no error".
    std::string answer(const sync::Message& first, const std::function<void(network::NoiseSession&)>& joiner = {}) {
        auto pair = testing_support::session_pair();
        std::string host_error;
        std::thread host([&] {
            host_error = error_of([&] { pairing_branch(hooks_)(*store_, pair.responder, first); });
            pair.responder.stream.reset();
        });
        // A failure in the joiner's part is dropped here, so a joiner reports what it saw through
        // captured variables or EXPECT.
        if (joiner) error_of([&] { joiner(pair.initiator); });
        // Has to come before join: a host still waiting for the joiner's next message then fails
        // its read and its thread can end. The host's error is read after the join, when nothing
        // writes it any more.
        pair.initiator.stream.reset();
        host.join();
        return host_error;
    }
    // Keeps the exchange message and drops the rest of what spake2_start_joiner gives, so a joiner
    // built on it can send a made-up proof but not a real one.
    sync::PairCodeRequest code_request(const std::string& code = "00000042") {
        return sync::PairCodeRequest{joiner_, spake2_start_joiner(code).message, std::nullopt};
    }
    std::uint32_t attempts() {
        return state([](auto& s) { return s.failed_pairing_attempts; });
    }
    std::vector<store::Peer> peers() {
        return store::load_table_json(store_->connection, store::Table::peers, store::read_peer_str);
    }

    // Members are destroyed in reverse order, so hooks_, store_ and session_ go before the clock,
    // the identities and the folder they were built on.
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    FakeMonotonicClock clock_;
    std::shared_ptr<TestSession> session_;
    std::optional<store::Store> store_;
    std::shared_ptr<LogbookPairingHooks> hooks_;
    crypto::Device joiner_;
};

TEST_F(Host, ChecksBeforeTheAttemptTakeNone) {
    crypto::Device other_key = joiner_;
    other_key.transport_key = std::string(64, 'a');
    crypto::Device unnamed = joiner_;
    unnamed.name.clear();
    // Both requests carry a good exchange for the open code, so only the device record can stop
    // them; the count of 0 shows that the record is checked before an attempt is taken.
    EXPECT_EQ(answer(sync::PairCodeRequest{other_key, code_request().exchange, std::nullopt}),
              "pairing transport binding mismatch");
    EXPECT_EQ(answer(sync::PairCodeRequest{unnamed, code_request().exchange, std::nullopt}), "invalid device");
    EXPECT_EQ(attempts(), 0u);

    // A device already waits: refused without an attempt.
    state([&](auto& s) { return s.pending_pairing = pairing::PendingPairing{"", joiner_}, 0; });
    EXPECT_EQ(answer(code_request()), "pairing closed or attempt limit reached");
    EXPECT_EQ(attempts(), 0u);
    state([&](auto& s) { return s.pending_pairing.reset(), 0; });

    // The window's time is up.
    clock_.advance_seconds(kWindowSeconds);
    // SetUp put the deadline kWindowSeconds after the clock's reading, and the clock has moved by
    // just that much: the window is closed at its deadline, not only past it.
    EXPECT_EQ(answer(code_request()), "pairing closed or attempt limit reached");
    set_message_language(0);
    EXPECT_EQ(answer(code_request()), "parowanie zamknięte lub limit prób wyczerpany");
    EXPECT_EQ(attempts(), 0u);
}

// The session's window is open and the code is right, yet NoPairingHooks refuse it and the
// session's count stays at 0. No joiner thread is needed, since the refusal comes before the host
// waits for another message.
TEST_F(Host, AConnectionHandedOverFromAnotherLogbookTriesNoCode) {
    auto pair = testing_support::session_pair();
    const std::string error =
        error_of([&] { pairing_branch(std::make_shared<NoPairingHooks>())(*store_, pair.responder, code_request()); });
    EXPECT_EQ(error, "pairing closed or attempt limit reached");
    EXPECT_EQ(attempts(), 0u);
}

// An attempt is spent when the exchange is taken, not when a proof fails: the first joiner leaves
// without sending a proof and still costs one.
TEST_F(Host, AWrongCodeIsCountedAndTheHostNeverSeesAJoinerProof) {
    bool proved = false;
    const std::string error = answer(code_request("11111111"), [&](network::NoiseSession& s) {
        const auto reply = sync::read_message(s);
        ASSERT_TRUE(std::holds_alternative<sync::PairCodeExchange>(reply));
        proved = true;  // the joiner stops here: the host's proof does not match its key
    });
    EXPECT_TRUE(proved);
    EXPECT_EQ(error, "missing code proof");
    EXPECT_EQ(attempts(), 1u);
    // Now the code is right and the proof is 32 made-up bytes; the count goes from 1 to 2.
    EXPECT_EQ(answer(code_request(),
                     [](network::NoiseSession& s) {
                         sync::read_message(s);
                         sync::write_message(s, sync::Message(sync::PairCodeProof{Bytes(32, 7)}));
                     }),
              "invalid code proof");
    EXPECT_EQ(attempts(), 2u);
}

TEST_F(Host, TheAnswerCountsOnlyForTheCodeStillOpen) {
    const SecretBytes code(as_bytes("00000042"));
    const pairing::PendingPairing pending{"", joiner_};
    for (const bool change_code : {false, true}) {
        SCOPED_TRACE(change_code);
        state([&](auto& s) {
            s.pairing_code = "00000042";
            return s.pairing_deadline_ns = clock_.now_ns() + kWindowSeconds * kSecond, 0;
        });
        bool admitted = false;
        std::thread waiting([&] { admitted = hooks_->await_pairing_answer(pending, code); });
        // Spins until the waiting thread has put its reply into the state. The shared_ptr keeps
        // the reply alive for send after the state lets go of it.
        std::shared_ptr<pairing::PairingReply> reply;
        while (!reply) reply = state([](auto& s) { return s.pairing_reply; });
        if (change_code) state([](auto& s) { return s.pairing_code = "11111111", 0; });
        // send tells only that the answer was delivered. In the second round the yes arrives too,
        // but 11111111 has replaced the code it was meant for, so await_pairing_answer gives
        // false.
        EXPECT_TRUE(reply->send(true));
        waiting.join();
        EXPECT_EQ(admitted, !change_code);
        // The code, the waiting device and the reply are cleared in both rounds, in the second one
        // the new code included.
        EXPECT_FALSE(state([](auto& s) { return s.pairing_code || s.pending_pairing || s.pairing_reply; }));
    }
}

TEST_F(Host, APoisonedStateGivesNoCodeAndNoAdmission) {
    // An exception thrown inside with poisons the state. After that the hooks answer false; they
    // neither throw nor wait for a reply, which nobody here would send.
    EXPECT_ANY_THROW(session_->connection_state().with([](auto&) -> int { throw Error("boom"); }));
    EXPECT_FALSE(hooks_->take_code_attempt());
    EXPECT_FALSE(hooks_->await_pairing_answer({"", joiner_}, SecretBytes(as_bytes("00000042"))));
}

TEST_F(Host, InvitationAndRequestRefusals) {
    const std::string token(64, 'a');
    EXPECT_EQ(answer(sync::Pair{"korvale/mesh/15", std::string(63, 'a'), joiner_, std::nullopt}),
              "invalid pairing request");
    EXPECT_EQ(answer(sync::Pair{"korvale/mesh/16", token, joiner_, std::nullopt}), "invalid pairing request");
    crypto::Device other_key = joiner_;
    other_key.transport_key = std::string(64, 'b');
    // The token was never issued either, so this answer shows that the key is compared before the
    // invitation is looked up.
    EXPECT_EQ(answer(sync::Pair{"korvale/mesh/15", token, other_key, std::nullopt}),
              "pairing transport binding mismatch");
    EXPECT_EQ(answer(sync::Pair{"korvale/mesh/15", token, joiner_, std::nullopt}), "invalid invitation");
    EXPECT_EQ(answer(sync::PairRequest{"korvale/mesh/15", joiner_, std::nullopt}),
              "pairing refused on the other device");
    EXPECT_EQ(answer(sync::PairRequest{"korvale/mesh/1", joiner_, std::nullopt}), "invalid pairing request");
}

TEST_F(Host, TheJoiningAddressIsKeptOnlyWhenPrintable) {
    // 1024 bytes is the longest address kept. The last case ends in U+0085 in UTF-8, a control
    // character whose two bytes are both above 0x7f, so a test for low ASCII bytes alone would
    // miss it.
    const struct {
        std::string address;
        bool kept;
    } cases[] = {
        {std::string(1024, 'a'), true},
        {std::string(1025, 'a'), false},
        {"10.0.0.2:7355\n", false},
        {"10.0.0.2:7355\xc2\x85", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.size());
        const Ticket ticket = issue_invitation(*store_, "127.0.0.1:7355", kInviteLifetime);
        bool paired = false;
        EXPECT_EQ(answer(sync::Pair{"korvale/mesh/15", ticket.token, joiner_, c.address},
                         [&](network::NoiseSession& s) {
                             paired = std::holds_alternative<sync::Paired>(sync::read_message(s));
                         }),
                  "no error");
        EXPECT_TRUE(paired);
        const auto known = peers();
        EXPECT_EQ(!known.empty() && known.front().address == c.address, c.kept);
        // The next case looks at the first row, which must be its own.
        store::Statement(store_->connection, "DELETE FROM peers").step();
    }
}

// `paired` is the context and the grants alone; the log's name setting
// follows in a delta of its own, and a joiner that reads only `paired` and
// goes leaves the host's admission whole.
TEST_F(Host, TheLogsNameFollowsPairedInADelta) {
    store::rename_logbook(*store_, "Zawody Łódź");
    const auto admit = [&](const std::function<void(network::NoiseSession&)>& joiner) {
        const Ticket ticket = issue_invitation(*store_, "127.0.0.1:7355", kInviteLifetime);
        return answer(sync::Pair{"korvale/mesh/15", ticket.token, joiner_, std::nullopt}, joiner);
    };
    EXPECT_EQ(admit([](network::NoiseSession& s) {
                  EXPECT_TRUE(std::holds_alternative<sync::Paired>(sync::read_message(s)));
              }),
              "no error");
    std::optional<sync::Message> paired, after;
    EXPECT_EQ(admit([&](network::NoiseSession& s) {
                  paired = sync::read_message(s);
                  after = sync::read_message(s);
              }),
              "no error");
    ASSERT_TRUE(paired && std::holds_alternative<sync::Paired>(*paired));
    EXPECT_EQ(std::get<sync::Paired>(*paired).logbook, std::nullopt);
    const auto* delta = after ? std::get_if<sync::Delta>(&*after) : nullptr;
    ASSERT_NE(delta, nullptr);
    EXPECT_FALSE(delta->more);
    ASSERT_EQ(delta->bundle.settings.size(), 1u);
    const auto name = json::from_text<store::SignedSetting>(json::to_compact(delta->bundle.settings[0]));
    EXPECT_EQ(name.body.key, store::kLogbookNameKey);
    EXPECT_EQ(name.body.value, "Zawody Łódź");
    EXPECT_EQ(delta->bundle.events.size() + delta->bundle.grants.size(), 0u);
}

// The joiner against a host that answers with `exchange` and `proof`.
class Joiner : public Host {
protected:
    // Runs the real join_by_code against a host thread that does the handshake, reads the request
    // and sends the exchange host_reply makes; gives the joiner's error.
    std::string join_against(const std::function<sync::PairCodeExchange(ByteView binding)>& host_reply) {
        const auto folder = dir_.path() / ("rig" + std::to_string(++joiners_));
        logbooks::init_store(folder, "rig", false, identities_.store);
        auto streams = testing_support::stream_pair();
        std::thread host([&, stream = std::move(streams.b)]() mutable {
            error_of([&] {
                auto s = network::respond_noise_session(std::move(stream), testing_support::kResponderSecret);
                sync::read_message(s);
                sync::write_message(s, sync::Message(host_reply(s.binding)));
                // Holds the host's end open until the joiner sends something or hangs up, so the
                // joiner is not cut off while it checks the reply.
                sync::read_message(s);
            });
        });
        // connect moves the stream out, so it can dial once. Through the shared_ptr the reset
        // below closes the stream if the joiner failed before dialling; otherwise the host thread
        // would stay in its handshake and join would hang.
        auto dialled = std::make_shared<std::unique_ptr<network::SessionStream>>(std::move(streams.a));
        JoinerJob job;
        job.address = "127.0.0.1:7355";
        job.code = SecretBytes(as_bytes("00000042"));
        job.connect = [dialled] { return std::move(*dialled); };
        store::Store rig = logbooks::open_store(folder, identities_.store);
        const std::string error = error_of([&] { join_by_code(rig, job, {}); });
        dialled->reset();
        host.join();
        return error;
    }
    int joiners_ = 0;
};

TEST_F(Joiner, RefusesAMalformedExchangeOrAWrongProof) {
    const auto host_message = [] { return spake2_start_host("00000042").message; };
    EXPECT_EQ(join_against([&](ByteView) {
                  Bytes m = host_message();
                  m.pop_back();
                  return sync::PairCodeExchange{m, Bytes(32, 0)};
              }),
              "invalid code exchange");
    EXPECT_EQ(join_against([&](ByteView) {
                  Bytes m = host_message();
                  // The length is right here and only the first byte is wrong. The zero proof
                  // plays no part, as a bad exchange has an error of its own.
                  m[0] = 'A';
                  return sync::PairCodeExchange{m, Bytes(32, 0)};
              }),
              "invalid code exchange");
    // A proof of the wrong length and one of 32 wrong bytes give the same error, so the message
    // does not tell which it was.
    for (const std::size_t size : {31u, 32u, 33u})
        EXPECT_EQ(join_against([&](ByteView) {
                      return sync::PairCodeExchange{host_message(), Bytes(size, 0)};
                  }),
                  "wrong code or a different device; check the code and try again");
}

}  // namespace
}  // namespace korvale::pairing
