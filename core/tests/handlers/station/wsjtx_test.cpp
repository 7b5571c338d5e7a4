// The wsjtx request on a real session and logbook: the port check before
// anything is written, every call restarting the listener, switching it off,
// duplicates found in the session's record of the log, a port another
// program holds, and the session closing under it.
#include "handlers/station/wsjtx.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/messages.hpp"
#include "composition/support/session_fixture.hpp"
#include "handlers/station/station_view.hpp"
#include "handlers/station/wsjtx_listener.hpp"
#include "handlers/station_status.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"
#include "wsjtx/support/datagrams.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;
using testing_support::eventually;
using wsjtx::testing::Datagram;
using wsjtx::testing::free_udp_port;
using wsjtx::testing::Sender;
using wsjtx::testing::wsjtx_adif;

class WsjtxRequest : public testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        model::Operating op;
        op.station_callsign = "SP5ABC";
        store::Store s = open();
        store::save_operating(s.connection, op);
    }
    void apply(wsjtx::Preferences p) { set_wsjtx_settings(session(), requests::Wsjtx{std::move(p)}); }
    wsjtx::Status status() {
        return session().slot<handlers::StationStatus>().wsjtx.with([](wsjtx::Status& s) { return s; });
    }
    std::optional<wsjtx::Preferences> stored() {
        store::Store s = open();
        return store::load_meta<wsjtx::Preferences>(s.connection, store::meta_key::wsjtx);
    }
    // The station as the snapshot shows it.
    StationView station() {
        store::Store s = open();
        return station_view(session(), s.connection);
    }
    Sender sender_;
};

TEST_F(WsjtxRequest, PortsBelow1024AreRefusedBeforeAnythingIsWritten) {
    EXPECT_EQ(error_of([&] { apply({false, 1023, ""}); }), "the port must be from 1024 to 65535");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { apply({true, 80, ""}); }), "port musi mieć numer od 1024 do 65535");
    set_message_language(1);
    EXPECT_EQ(stored(), std::nullopt);
    for (const std::uint16_t port : {1024, 65535}) {
        apply({false, port, "anything: it is not read while off"});
        EXPECT_EQ(stored()->port, port);
    }
    EXPECT_EQ(status(), wsjtx::Status{});
}

TEST_F(WsjtxRequest, EachCallRestartsTheListenerAndOffStopsIt) {
    const wsjtx::Preferences on{true, free_udp_port(), ""};
    apply(on);
    EXPECT_TRUE(status().listening);
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9XYZ")).bytes, on.port));
    // The front end is told just after the count moves.
    ASSERT_TRUE(eventually([&] { return status().logged == 1 && changes() >= 1; }));
    ASSERT_TRUE(sender_.send(Datagram::logged(wsjtx_adif("SP9XYZ")).bytes, on.port));
    ASSERT_TRUE(eventually([&] { return status().duplicates == 1; }));

    // The same settings again: a new listener whose counters start from 0.
    apply(on);
    wsjtx::Status fresh;
    fresh.listening = true;
    EXPECT_EQ(status(), fresh);
    ASSERT_TRUE(sender_.send(Datagram::heartbeat("WSJT-X", "2.6.1").bytes, on.port));
    ASSERT_TRUE(eventually([&] { return status().client.has_value(); }));
    // The station's part of the snapshot shows both halves.
    const StationView view = station();
    EXPECT_EQ(view.wsjtx.preferences, on);
    EXPECT_EQ(view.wsjtx.status.version, "2.6.1");

    apply({false, on.port, ""});
    EXPECT_EQ(status(), wsjtx::Status{});
    // Nothing listens any more: the port can be taken without sharing.
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(on.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(probe);
}

TEST_F(WsjtxRequest, DuplicatesAreFoundInTheSessionsRecordBroughtUpToDate) {
    const wsjtx::Preferences on{true, free_udp_port(), ""};
    apply(on);
    const auto logged = Datagram::logged(wsjtx_adif("SP9XYZ")).bytes;
    ASSERT_TRUE(sender_.send(logged, on.port));
    ASSERT_TRUE(eventually([&] { return status().logged == 1; }));
    // A record that lacks the contact lets it in again, and then holds the
    // one just logged.
    publish_record_without_contacts();
    const auto handled = [&](std::uint32_t datagrams) {
        return eventually([&] {
            const wsjtx::Status now = status();
            return now.logged + now.duplicates == datagrams;
        });
    };
    ASSERT_TRUE(sender_.send(logged, on.port));
    ASSERT_TRUE(handled(2));
    EXPECT_EQ(status().logged, 2u);
    ASSERT_TRUE(sender_.send(logged, on.port));
    ASSERT_TRUE(handled(3));
    EXPECT_EQ(status().duplicates, 1u);
}

TEST_F(WsjtxRequest, APortAnotherProgramHoldsFailsWithTheSettingsStoredAndTheReasonShown) {
    const wsjtx::Preferences first{true, free_udp_port(), ""};
    apply(first);
    wsjtx::testing::HeldPort holder;
    const std::uint16_t held = holder.port();

    const std::string message = "cannot listen on UDP port " + std::to_string(held) + "; another program holds it";
    EXPECT_EQ(error_of([&] { apply({true, held, ""}); }), message);
    EXPECT_EQ(stored(), (wsjtx::Preferences{true, held, ""}));
    EXPECT_FALSE(status().listening);
    EXPECT_EQ(status().error, message + ": Address already in use (os error 98)");
    EXPECT_EQ(station().wsjtx.status.error, status().error);
    // The reason stands until the next start; the operator who switches to
    // Polish reads it in Polish.
    set_message_language(0);
    const std::string shown = json::to_compact(station().wsjtx);
    set_message_language(1);
    EXPECT_NE(shown.find("\"error\":\"nie można nasłuchiwać na porcie UDP " + std::to_string(held) +
                         "; zajmuje go inny program: adres jest już w użyciu (błąd systemu 98)\""),
              std::string::npos)
        << shown;
    holder.release();
    // The old listener was stopped, and no new one runs.
    EXPECT_FALSE(session().slot<handlers::WsjtxListener>().with([](auto& slot) { return slot.has_value(); }));
}

TEST_F(WsjtxRequest, ClosingTheSessionStopsTheListener) {
    apply({true, free_udp_port(), ""});
    session().close_logbook_session();
    EXPECT_EQ(status(), wsjtx::Status{});
    EXPECT_FALSE(session().slot<handlers::WsjtxListener>().with([](auto& slot) { return slot.has_value(); }));
}

}  // namespace
}  // namespace korvale::handlers
