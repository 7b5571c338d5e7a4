// Pairing end to end between this process, the host with its pairing
// window on a clock the test moves, and joining devices in processes of
// their own (korvale_pairing_peer) over loopback: by code with the
// operator's yes, no and a late answer, wrong codes and the sixth attempt,
// and by invitation with used, expired and mistyped tickets; and a host
// gone silent after its answer. A joined device then syncs to the host's
// state hash, and no text either side writes carries the code or key
// material.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/messages.hpp"
#include "base/monotonic.hpp"
#include "composition/session_services.hpp"
#include "crypto/keys.hpp"
#include "handlers/sync/pairing/pairing.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "network/tcp.hpp"
#include "pairing/code.hpp"
#include "pairing/ticket.hpp"
#include "session_network/answering_slots.hpp"
#include "session_network/lan.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/sqlite.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"
#include "sync/session_messages.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;
using testing_support::PeerProcess;

// The host's keys and grants with none of its manners: it admits one joiner
// by code or by ticket, sends `paired`, and then holds the connection open
// without a word more until released, as a host gone silent would.
class SilentHost {
public:
    SilentHost(session::Session& host, std::string code)
        : listener_(network::listen_tcp("127.0.0.1:0")),
          address_("127.0.0.1:" + std::to_string(network::local_port(listener_))),
          thread_([this, &host, code = std::move(code)] {
              try {
                  serve(host, code);
              } catch (const Error& e) {
                  set_failure(e.full_text());
              }
          }) {}
    ~SilentHost() {
        release();
        thread_.join();
    }
    const std::string& address() const { return address_; }
    std::string failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void serve(session::Session& host, const std::string& code) {
        auto accepted = network::accept_tcp(listener_, std::chrono::seconds(60));
        if (!accepted) throw Error("no joiner came");
        store::Store s = session::open_joined_store(host);
        const store::DeviceSecrets own = store::check_secure_storage(s);
        network::NoiseSession session =
            network::respond_noise_session(std::make_unique<network::TcpSession>(network::open_tcp_session(
                                               std::move(*accepted), std::chrono::minutes(5))),
                                           own.secrets.transport_secret.text());
        const sync::Message first = sync::read_message(session);
        std::vector<store::SignedGrant> grants;
        if (const auto* request = std::get_if<sync::PairCodeRequest>(&first)) {
            pairing::host_code_steps(session, request->exchange, SecretBytes::from_text(code));
            grants = logbooks::enroll_peer(s, request->device, std::nullopt);
        } else if (const auto* pair = std::get_if<sync::Pair>(&first)) {
            grants = logbooks::enroll_peer(s, pair->device, pair->token);
        } else {
            throw Error("not a pairing request");
        }
        sync::write_message(session, sync::Message(sync::Paired{store::require_context(s), grants, std::nullopt}));
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return released_; });
    }
    void set_failure(std::string text) {
        std::lock_guard lock(mutex_);
        failure_ = std::move(text);
    }

    network::Socket listener_;
    std::string address_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::string failure_;
    std::thread thread_;  // last: starts once the rest is built
};


class Pairing : public ::testing::Test {
protected:
    template <class F>
    auto state(F f) {
        return host_->connection_state().with([&](session::ConnectionState& c) { return f(c); });
    }
    template <class F>
    void wait_for(F done) {
        std::unique_lock lock(mutex_);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "timed out";
            changed_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    void SetUp() override {
        set_message_language(1);
        store::Store s = logbooks::init_store(host_folder(), "shack", true, identities_.store);
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(store::testing::sample_qso(1)), {});
        host_ = std::make_shared<composition::HandledSession>(host_folder(), identities_.store);
        host_->set_monotonic_clock(clock_);
        host_->install_change_callback([this] {
            std::lock_guard lock(mutex_);
            changed_.notify_all();
        });
        session_network::start_lan_listener(host_, 0);
        const std::string bound = state([](auto& c) { return *c.lan_address; });
        address_ = "127.0.0.1" + bound.substr(bound.rfind(':'));
    }
    void TearDown() override {
        host_->close_logbook_session();
        wait_for([&] { return host_->slot<session_network::AnsweringSlots>().taken() == 0; });
        set_message_language(0);
        for (const auto& text : written_) {
            for (const auto& code : codes_) EXPECT_EQ(text.find(code), std::string::npos) << text;
            // No key, proof or SPAKE2 message: 32 bytes as hex or as a JSON array.
            EXPECT_FALSE(std::regex_search(text, std::regex("[0-9a-f]{64}"))) << text;
            EXPECT_FALSE(std::regex_search(text, std::regex("(\\d{1,3},){31}\\d{1,3}"))) << text;
        }
    }

    std::filesystem::path host_folder() const { return dir_.path() / "host"; }
    std::string open_window() {
        open_pairing(*host_);
        const std::string code = state([](auto& c) { return *c.pairing_code; });
        codes_.push_back(code);
        return code;
    }
    // A code of the same length that is not the window's.
    static std::string other_code(const std::string& code) {
        std::string out = code;
        out[0] = out[0] == '9' ? '0' : static_cast<char>(out[0] + 1);
        return out;
    }
    PeerProcess joiner(const std::vector<std::string>& args) {
        return PeerProcess(testing_support::built_program(KORVALE_PAIRING_PEER), args);
    }
    // The peer's every line; the last one is its outcome.
    std::string outcome(PeerProcess& peer) {
        std::string last;
        for (std::string l; !(l = peer.line()).empty();) {
            if (!l.starts_with("joined hash=")) written_.push_back(l);  // the state hash is no secret
            last = l;
        }
        peer.end();
        wait_for([&] { return host_->slot<session_network::AnsweringSlots>().taken() == 0; });
        if (auto d = diagnostic()) written_.push_back(*d);
        return last;
    }
    std::string code_pairing(const std::string& name, const std::string& code, bool sync = false) {
        std::vector<std::string> args{"code", (dir_.path() / name).string(), address_, code};
        if (sync) args.push_back("--sync");
        PeerProcess peer = joiner(args);
        return outcome(peer);
    }
    std::optional<std::string> diagnostic() {
        return state([](auto& c) { return c.connection_diagnostic; });
    }
    void wait_pending() {
        wait_for([&] { return state([](auto& c) { return c.pending_pairing.has_value(); }); });
    }
    std::string host_hash() {
        store::Store s = session::open_joined_store(*host_);
        return logbooks::sync_state_hash(s);
    }
    std::size_t grants() {
        store::Store s = session::open_joined_store(*host_);
        store::Statement st(s.connection, "SELECT count(*) FROM grants");
        st.step();
        return static_cast<std::size_t>(st.integer(0));
    }
    pairing::Ticket issue(std::int64_t lifetime = pairing::kInviteLifetime) {
        store::Store s = session::open_joined_store(*host_);
        return pairing::issue_invitation(s, address_, lifetime);
    }
    std::string fingerprint() {
        store::Store s = session::open_joined_store(*host_);
        return crypto::key_fingerprint(store::require_context(s).authority);
    }
    std::string ticket_pairing(const std::string& name, const pairing::Ticket& ticket, const std::string& fingerprint,
                               bool sync = false) {
        const auto file = dir_.path() / (name + ".ticket");
        std::ofstream(file) << pairing::write_ticket(ticket);
        std::vector<std::string> args{"ticket", (dir_.path() / name).string(), file.string(), fingerprint};
        if (sync) args.push_back("--sync");
        PeerProcess peer = joiner(args);
        return outcome(peer);
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    FakeMonotonicClock clock_;
    std::shared_ptr<composition::HandledSession> host_;
    std::string address_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> written_;
    std::vector<std::string> codes_;
};

TEST_F(Pairing, CodeAcceptedWithin90SecondsJoinsAndSyncsToTheSameState) {
    const std::string code = open_window();
    std::vector<std::string> args{"code", (dir_.path() / "rig").string(), address_, code, "--sync"};
    PeerProcess peer = joiner(args);
    wait_pending();
    EXPECT_EQ(state([](auto& c) { return c.pending_pairing->number; }), "");
    clock_.advance_seconds(89);
    answer_pairing(*host_, true);
    const std::string last = outcome(peer);
    EXPECT_EQ(last, "joined hash=" + host_hash());
    EXPECT_EQ(grants(), 2u);
    // The window closed with the confirmation.
    EXPECT_FALSE(state([](auto& c) { return c.pairing_code.has_value() || c.pairing_deadline_ns.has_value(); }));
}

// The joiner names the log as soon as it has joined: the host sends the
// name setting straight after its answer, before any sync.
TEST_F(Pairing, TheJoinerHoldsTheLogsNameBeforeItsFirstSync) {
    {
        store::Store s = session::open_joined_store(*host_);
        store::rename_logbook(s, "Zawody Łódź", system_clock());
    }
    const std::string code = open_window();
    PeerProcess peer = joiner({"code", (dir_.path() / "rig").string(), address_, code});
    wait_pending();
    answer_pairing(*host_, true);
    const std::string last = outcome(peer);
    EXPECT_EQ(last.rfind("joined hash=", 0), 0u) << last;
    store::Connection joined =
        store::Connection::open(dir_.path() / "rig" / logbooks::kDatabaseFile, store::Connection::Mode::read_only);
    // The log's own signed name setting, as a first sync would bring it.
    EXPECT_EQ(store::read_setting(joined, store::kLogbookNameKey), "Zawody Łódź");
    EXPECT_EQ(store::load_meta<std::string>(joined, store::meta_key::logbook_name), std::nullopt);
}

TEST_F(Pairing, CodeRefusedOrAnsweredTooLateStoresNothing) {
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "late" : "no");
        const std::string code = open_window();
        PeerProcess peer = joiner({"code", (dir_.path() / (late ? "late" : "no")).string(), address_, code});
        wait_pending();
        if (late) {
            clock_.advance_seconds(91);
            wait_for([&] { return !state([](auto& c) { return c.pending_pairing.has_value(); }); });
            EXPECT_EQ(error_of([&] { answer_pairing(*host_, true); }), "there is no device waiting for an answer");
        } else {
            answer_pairing(*host_, false);
        }
        EXPECT_EQ(outcome(peer),
                  "failed: the other device rejected pairing or the time ran out: peer: request "
                  "rejected; check peer authorization, protocol and event history");
        EXPECT_EQ(diagnostic(), "pairing refused");
        EXPECT_EQ(grants(), 1u);
        EXPECT_FALSE(state([](auto& c) { return c.pairing_code.has_value(); }));
    }
}

TEST_F(Pairing, WrongCodesStayCountedAndTheSixthAttemptIsRefused) {
    const std::string code = open_window();
    for (int attempt = 1; attempt <= 5; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string last = code_pairing("wrong" + std::to_string(attempt), other_code(code));
        EXPECT_EQ(last, "failed: wrong code or a different device; check the code and try again");
        EXPECT_EQ(diagnostic().value_or("").rfind("missing code proof", 0), 0u) << diagnostic().value_or("");
        EXPECT_EQ(state([](auto& c) { return c.failed_pairing_attempts; }), static_cast<std::uint32_t>(attempt));
    }
    // The right code no longer helps.
    const std::string last = code_pairing("sixth", code);
    EXPECT_EQ(last.rfind("failed: pairing unavailable; open it again on the other device", 0), 0u) << last;
    EXPECT_EQ(diagnostic(), "pairing closed or attempt limit reached");
    EXPECT_EQ(grants(), 1u);
}

TEST_F(Pairing, TicketJoinsOnceAndSyncsToTheSameState) {
    const pairing::Ticket ticket = issue();
    const std::string fp = fingerprint();
    const std::string first = ticket_pairing("first", ticket, "  " + fp + "\n", true);
    EXPECT_EQ(first, "joined hash=" + host_hash());
    EXPECT_EQ(grants(), 2u);
    // Another device with the same ticket is told why, in the joiner's
    // words; the host's, which a joiner of an earlier version shows after
    // "peer: ", are in SessionMessages.ASpentInvitationIsKnownByItsMark.
    EXPECT_EQ(ticket_pairing("second", ticket, fp),
              "error: the invitation was already used by another device; create a new one on the other device");
    EXPECT_EQ(diagnostic(), "invitation already used by another device");
    EXPECT_EQ(grants(), 2u);
}

// The joiner's operator reads why a spent ticket is refused in their own
// language; the host keeps its own words.
TEST_F(Pairing, ASpentTicketIsToldInTheJoinersLanguage) {
    const pairing::Ticket ticket = issue();
    const std::string fp = fingerprint();
    ASSERT_EQ(ticket_pairing("first", ticket, fp).rfind("joined hash=", 0), 0u);
    struct Case {
        std::uint8_t language;
        std::string told;
    };
    for (const Case& c : {Case{0,
                               "zaproszenie zostało już użyte przez inne urządzenie; utwórz nowe na drugim "
                               "urządzeniu"},
                          Case{1,
                               "the invitation was already used by another device; create a new one on the "
                               "other device"}}) {
        const auto folder = dir_.path() / ("spent" + std::to_string(c.language));
        logbooks::init_store(folder, "rig", false, identities_.store);
        auto rig = std::make_shared<composition::HandledSession>(folder, identities_.store);
        set_message_language(c.language);
        const std::string told = error_of([&] { join_with_ticket(*rig, pairing::write_ticket(ticket), fp); });
        set_message_language(1);
        EXPECT_EQ(told, c.told);
        rig->close_logbook_session();
        wait_for([&] { return host_->slot<session_network::AnsweringSlots>().taken() == 0; });
        EXPECT_EQ(diagnostic(), "invitation already used by another device");
    }
    EXPECT_EQ(grants(), 2u);
}

TEST_F(Pairing, ExpiredAndMistypedTicketsAreRefused) {
    const std::string fp = fingerprint();
    pairing::Ticket past = issue();
    past.expires = system_clock().now().seconds - 1;
    EXPECT_EQ(ticket_pairing("past", past, fp), "error: invalid or expired ticket");
    std::string upper = fp;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(ticket_pairing("upper", issue(), upper), "error: authority fingerprint mismatch");

    // The host refuses a token whose row has run out, whatever the ticket says.
    pairing::Ticket stale = issue();
    {
        store::Store s = session::open_joined_store(*host_);
        store::exec_with_params(s.connection, "UPDATE invites SET expires=? WHERE token_hash=?",
                                system_clock().now().seconds - 1,
                                std::string_view(pairing::ticket_token_hash(stale.token)));
    }
    EXPECT_EQ(ticket_pairing("stale", stale, fp).rfind("error: unexpected pairing response", 0), 0u);
    EXPECT_EQ(diagnostic(), "invitation expired");
    EXPECT_EQ(grants(), 1u);
}

// The log's name is waited for briefly after `paired`, whatever time the
// connection itself has left: a host that holds the connection open and
// sends nothing more leaves the joiner a member without the name, long
// before the connection's two minutes would have run out.
TEST_F(Pairing, AJoinerFinishesWithoutTheNameOfAHostGoneSilentAfterItsAnswer) {
    const std::string fp = fingerprint();
    for (const bool by_code : {true, false}) {
        SCOPED_TRACE(by_code ? "code" : "ticket");
        const auto folder = dir_.path() / (by_code ? "quiet-code" : "quiet-ticket");
        logbooks::init_store(folder, "rig", false, identities_.store);
        auto rig = std::make_shared<composition::HandledSession>(folder, identities_.store);
        std::mutex mutex;
        std::condition_variable changed;
        rig->install_change_callback([&] {
            std::lock_guard lock(mutex);
            changed.notify_all();
        });
        SilentHost host(*host_, "31415926");
        pairing::Ticket ticket = issue();
        ticket.address = host.address();
        // The joining side's outcome: its failure text, none when it joined.
        auto join = std::async(std::launch::async, [&]() -> std::optional<std::string> {
            if (!by_code) {
                join_with_ticket(*rig, pairing::write_ticket(ticket), fp);
                return std::nullopt;
            }
            request_code_pairing(*rig, host.address(), "31415926");
            std::unique_lock lock(mutex);
            const auto asking = [&] {
                return rig->connection_state().with([](session::ConnectionState& c) { return c.asking.has_value(); });
            };
            while (asking()) changed.wait_for(lock, std::chrono::milliseconds(50));
            return rig->connection_state().with([](session::ConnectionState& c) { return c.pairing_failure; });
        });
        const bool finished = join.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        host.release();  // a joiner still waiting sees the connection close
        EXPECT_TRUE(finished) << "the joiner waited on the silent host";
        EXPECT_EQ(join.get(), std::nullopt);
        EXPECT_EQ(host.failure(), "");
        {
            store::Store joined = session::open_joined_store(*rig);
            store::Store admitting = session::open_joined_store(*host_);
            EXPECT_EQ(store::require_context(joined), store::require_context(admitting));
            EXPECT_EQ(store::read_setting(joined.connection, store::kLogbookNameKey), std::nullopt);
        }
        rig->close_logbook_session();
    }
}

}  // namespace
}  // namespace korvale::handlers
