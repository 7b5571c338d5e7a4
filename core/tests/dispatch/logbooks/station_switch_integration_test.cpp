// Station control over a switch of logbooks, with Hamlib's dummy daemons:
// the logbook left behind keeps no connection to its daemons and none of
// the daemons it started, the one chosen starts its own from its stored
// settings, and going back starts the first one's again.
#include <gtest/gtest.h>

#include <memory>

#include "base/messages.hpp"
#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/snapshot.hpp"
#include "handlers/station/hamlib_workers.hpp"
#include "handlers/station/station_workers.hpp"
#include "logbooks/registry.hpp"
#include "session/session.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/eventually.hpp"
#include "support/hamlib_daemon.hpp"

namespace korvale::dispatch {
namespace {

using namespace std::chrono_literals;
using testing_support::daemon_ports;
using testing_support::eventually;
using testing_support::open_connections_to;

// Whether one of the program's own daemons runs on the port; other tests'
// daemons on other ports do not count.
bool runs(std::string_view program, std::uint16_t port) {
    const auto ports = daemon_ports(program);
    return std::find(ports.begin(), ports.end(), port) != ports.end();
}

class StationSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        registry_ =
            logbooks::open_logbooks(dir_.path(), std::make_shared<composition::SessionServices>(identities_.store));
    }
    void TearDown() override {
        registry_->close_logbooks();
        set_message_language(0);
    }

    std::shared_ptr<session::Session> active() { return session::as_session(registry_->active_logbook()); }
    // A logbook set up under the name, its workers with short pauses.
    std::shared_ptr<session::Session> set_up(const std::string& name) {
        auto s = active();
        handlers::StationTiming timing;
        timing.supervisor = {{100ms}, 200ms, 200ms};
        timing.rig_poll = 100ms;
        timing.rotor_poll = 100ms;
        timing.reconnect = 100ms;
        s->slot<handlers::StationWorkersSlot>().set(handlers::hamlib_station_workers(timing));
        run_request(*s, requests::Init{name, false, std::nullopt, false});
        return s;
    }
    static dispatch::Snapshot snapshot(session::Session& s) { return dispatch::handle_snapshot(s); }
    static bool idle(session::Session& s) {
        const auto now = snapshot(s);
        return now.rig.status == hamlib_client::rig::Status{} && now.rotor.status == hamlib_client::rotor::Status{} &&
               now.rig.daemon.state == hamlib_daemons::DaemonState::off &&
               now.rotor.daemon.state == hamlib_daemons::DaemonState::off;
    }
    static model::rig::Preferences rig_at(std::uint16_t port) {
        model::rig::Preferences p;
        p.enabled = true;
        p.port = port;
        return p;
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::unique_ptr<logbooks::LogbookRegistry> registry_;
};

TEST_F(StationSwitch, OnlyTheActiveLogbookTalksToItsDaemons) {
    // Home: its own rigctld, and a rotctld it does not start.
    testing_support::HamlibDaemon home_rotctld("rotctld");
    const std::uint16_t home_rig = testing_support::free_loopback_port();
    auto home = set_up("Home");
    run_request(*home, requests::HamlibLaunch{model::HamlibTool::rig, "", model::Launch{true, 1, "/dev/null", 0}});
    run_request(*home, requests::Rig{rig_at(home_rig)});
    model::rotor::Preferences rotor;
    rotor.enabled = true;
    rotor.connection = model::rotor::RotorConnection::external;
    rotor.port = home_rotctld.port();
    run_request(*home, requests::Rotor{rotor});
    auto home_runs = [&] {
        const auto s = snapshot(*home);
        return s.rig.daemon.state == hamlib_daemons::DaemonState::running && s.rig.status.connected &&
               s.rotor.status.connected && open_connections_to(home_rotctld.port()) > 0;
    };
    ASSERT_TRUE(eventually(home_runs));

    // Field, made active: Home's workers and daemon stop with the switch.
    const std::string field_id = registry_->create_logbook();
    EXPECT_TRUE(idle(*home));
    EXPECT_EQ(open_connections_to(home_rig), 0);
    EXPECT_EQ(open_connections_to(home_rotctld.port()), 0);
    EXPECT_FALSE(runs("rigctld", home_rig));
    // Field: a rigctld it does not start, and its own rotctld.
    testing_support::HamlibDaemon field_rigctld("rigctld");
    const std::uint16_t field_rotor = testing_support::free_loopback_port();
    auto field = set_up("Field");
    run_request(*field, requests::Rig{rig_at(field_rigctld.port())});
    model::rotor::Configuration local;
    local.connection = model::rotor::RotorConnection::local;
    local.host = "127.0.0.1";
    local.port = field_rotor;
    local.launch = model::Launch{true, 1, "/dev/null", 0};
    run_request(*field, requests::ConfigureRotor{local});
    run_request(*field, requests::RotorOptions{true, std::nullopt, std::nullopt});
    auto field_runs = [&] {
        const auto s = snapshot(*field);
        return s.rotor.daemon.state == hamlib_daemons::DaemonState::running && s.rotor.status.connected &&
               s.rig.status.connected && open_connections_to(field_rigctld.port()) > 0;
    };
    ASSERT_TRUE(eventually(field_runs));
    EXPECT_TRUE(idle(*home));
    EXPECT_EQ(open_connections_to(home_rotctld.port()), 0);

    // Back to Home: Field's stop, Home's start from what Home stored.
    registry_->select_logbook("main");
    EXPECT_TRUE(idle(*field));
    EXPECT_EQ(open_connections_to(field_rigctld.port()), 0);
    EXPECT_EQ(open_connections_to(field_rotor), 0);
    EXPECT_FALSE(runs("rotctld", field_rotor));
    ASSERT_TRUE(eventually(home_runs));
    EXPECT_TRUE(runs("rigctld", home_rig));
    EXPECT_EQ(open_connections_to(field_rigctld.port()), 0);

    // And to Field again.
    registry_->select_logbook(field_id);
    EXPECT_TRUE(idle(*home));
    EXPECT_EQ(open_connections_to(home_rotctld.port()), 0);
    EXPECT_FALSE(runs("rigctld", home_rig));
    ASSERT_TRUE(eventually(field_runs));
    EXPECT_TRUE(runs("rotctld", field_rotor));
    EXPECT_EQ(open_connections_to(home_rig), 0);
}

}  // namespace
}  // namespace korvale::dispatch
