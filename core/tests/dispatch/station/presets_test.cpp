// The work-profile and operating requests through the request entry: what
// each leaves in the store and shows in the snapshot it answers with, which
// re-applications reach the station workers and in which order, and that a
// failing step keeps what the earlier steps stored.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/station/station_workers.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/radio_connections.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/support/errors.hpp"

namespace korvale::dispatch {
namespace {

using store::testing::error_of;

// Records each re-application with what the store holds at that moment, and
// fails the one named in fail_at.
class RecordingWorkers final : public handlers::StationWorkers {
public:
    std::vector<std::string> calls;
    std::string fail_at;

    void apply_operating(session::Session&, store::Store& store) override {
        const model::Operating current = store::load_operating(store.connection);
        record("operating " + current.station_callsign + " " + current.band);
    }
    void apply_rig_settings(session::Session&, store::Store&, const model::rig::Preferences& rig) override {
        record("rig " + rig.host);
    }
    void apply_rotor_settings(session::Session&, const model::rotor::Preferences& rotor) override {
        record("rotor " + rotor.host);
    }

private:
    void record(std::string call) {
        const bool fail = call.starts_with(fail_at + " ") && !fail_at.empty();
        calls.push_back(std::move(call));
        if (fail) throw Error("rig state unavailable");
    }
};

model::Operating station(std::string call, std::string band = "20m") {
    model::Operating o;
    o.station_callsign = std::move(call);
    o.band = std::move(band);
    o.mode = "SSB";
    return o;
}

model::Hardware hardware(std::string rig_host, std::string rotor_host) {
    model::Hardware h;
    h.rig.enabled = true;
    h.rig.host = std::move(rig_host);
    h.rotor.host = std::move(rotor_host);
    return h;
}

class PresetArms : public testing::SessionTest {
public:
    void SetUp() override {
        SessionTest::SetUp();
        session().slot<handlers::StationWorkersSlot>().set(workers_);
    }

protected:
    // The snapshot the request answers with.
    json::Value run(requests::Request request) { return run_request(session(), std::move(request)); }

    template <class T>
    static T member(const json::Value& reply, std::string_view key) {
        const json::Value* value = reply.find(key);
        EXPECT_NE(value, nullptr) << key;
        return value ? json::from_value<T>(*value) : T{};
    }
    static std::vector<std::string> names(const json::Value& reply) {
        std::vector<std::string> out;
        for (const auto& p : member<std::vector<model::Preset>>(reply, "presets")) out.push_back(p.name);
        return out;
    }
    static std::map<Uuid, Uuid> places(const json::Value& reply) {
        return member<std::map<Uuid, Uuid>>(reply, "preset_places");
    }
    // Left out of the snapshot when no preset is active.
    static std::optional<model::Activity> active(const json::Value& reply) {
        const json::Value* value = reply.find("active_activity");
        return value ? json::from_value<std::optional<model::Activity>>(*value) : std::nullopt;
    }
    static Uuid id_named(const json::Value& reply, std::string_view name) {
        for (const auto& p : member<std::vector<model::Preset>>(reply, "presets"))
            if (p.name == name) return p.id;
        ADD_FAILURE() << "no preset " << name;
        return {};
    }
    Uuid device() {
        store::Store s = open();
        return store::load_identity(s.connection).device.id;
    }

    std::shared_ptr<RecordingWorkers> workers_ = std::make_shared<RecordingWorkers>();
};

TEST_F(PresetArms, SaveCreatesAPresetAndLeavesTheCurrentContextAlone) {
    // The snapshot takes a sole preset into use; a second one is only listed.
    const json::Value first = run(requests::SavePreset{" Home ", station("SP5ABC", "40m"), std::nullopt});
    const Uuid home = id_named(first, "Home");
    ASSERT_EQ(active(first), (model::Activity{home, "Home"}));
    run(requests::SetOperating{station("SP5ABC", "20m")});
    workers_->calls.clear();

    const json::Value reply = run(requests::SavePreset{"Park", station("SP5ABC/P", "2m"), std::nullopt});
    EXPECT_EQ(names(reply), (std::vector<std::string>{"Home", "Park"}));
    EXPECT_EQ(active(reply), (model::Activity{home, "Home"}));
    EXPECT_EQ(member<model::Operating>(reply, "operating").band, "20m");
    EXPECT_TRUE(places(reply).empty());
    EXPECT_TRUE(workers_->calls.empty());
}

TEST_F(PresetArms, HerePlacesThePresetOnThisDeviceOrEverywhere) {
    const json::Value saved = run(requests::SavePreset{"Club", station("SP5ZZZ"), true});
    const Uuid club = id_named(saved, "Club");
    EXPECT_EQ(places(saved), (std::map<Uuid, Uuid>{{club, device()}}));

    const json::Value everywhere = run(requests::UpdatePreset{club, "Club", station("SP5ZZZ"), false});
    EXPECT_TRUE(places(everywhere).empty());
    // Without here the place stays as it is.
    run(requests::UpdatePreset{club, "Club", station("SP5ZZZ"), true});
    const json::Value kept = run(requests::UpdatePreset{club, "Club 2", station("SP5ZZZ"), std::nullopt});
    EXPECT_EQ(places(kept).size(), 1U);
}

TEST_F(PresetArms, ActivateMakesThePresetCurrentThenAppliesIt) {
    const json::Value first = run(requests::SavePreset{"Home", station("SP5ABC", "40m"), std::nullopt});
    const Uuid park = id_named(run(requests::SavePreset{"Park", station("SP5ABC/P"), std::nullopt}), "Park");
    EXPECT_EQ(active(first)->name, "Home");
    workers_->calls.clear();

    const json::Value reply = run(requests::ActivatePreset{park});
    EXPECT_EQ(active(reply), (model::Activity{park, "Park"}));
    const auto operating = member<model::Operating>(reply, "operating");
    EXPECT_EQ(operating.station_callsign, "SP5ABC/P");
    // The band of the context being left carries over.
    EXPECT_EQ(operating.band, "40m");
    EXPECT_EQ(workers_->calls, (std::vector<std::string>{"operating SP5ABC/P 40m"}));
}

TEST_F(PresetArms, UpdateOfTheActivePresetMovesTheCurrentContextWithIt) {
    const Uuid home = id_named(run(requests::SavePreset{"Home", station("SP5ABC", "40m"), std::nullopt}), "Home");
    const Uuid park = id_named(run(requests::SavePreset{"Park", station("SP5ABC/P"), std::nullopt}), "Park");
    workers_->calls.clear();

    const json::Value active_one =
        run(requests::UpdatePreset{home, "Home QTH", station("SP5XYZ", "10m"), std::nullopt});
    EXPECT_EQ(active(active_one), (model::Activity{home, "Home QTH"}));
    EXPECT_EQ(member<model::Operating>(active_one, "operating").station_callsign, "SP5XYZ");
    EXPECT_EQ(member<model::Operating>(active_one, "operating").band, "40m");

    const json::Value other = run(requests::UpdatePreset{park, "Park", station("SP5QQQ/P"), std::nullopt});
    EXPECT_EQ(member<model::Operating>(other, "operating").station_callsign, "SP5XYZ");
    EXPECT_EQ(names(other), (std::vector<std::string>{"Home QTH", "Park"}));
    // Each update re-applies the context, changed or not.
    EXPECT_EQ(workers_->calls, (std::vector<std::string>{"operating SP5XYZ 40m", "operating SP5XYZ 40m"}));
}

TEST_F(PresetArms, DeletingDownToOnePresetLetsTheSnapshotTakeItIntoUse) {
    const Uuid home = id_named(run(requests::SavePreset{"Home", station("SP5ABC", "40m"), std::nullopt}), "Home");
    run(requests::SavePreset{"Park", station("SP5ABC/P"), std::nullopt});
    workers_->calls.clear();

    const json::Value reply = run(requests::DeletePreset{home});
    EXPECT_EQ(names(reply), (std::vector<std::string>{"Park"}));
    // The snapshot takes the one preset left into use, without the workers.
    EXPECT_EQ(active(reply)->name, "Park");
    EXPECT_TRUE(workers_->calls.empty());
    store::Store s = open();
    EXPECT_EQ(store::load_operating(s.connection).station_callsign, "SP5ABC/P");
}

TEST_F(PresetArms, DeleteOfTheActivePresetKeepsTheContextAndTheWorkers) {
    const Uuid home = id_named(run(requests::SavePreset{"Home", station("SP5ABC", "40m"), std::nullopt}), "Home");
    run(requests::SavePreset{"Park", station("SP5ABC/P"), std::nullopt});
    run(requests::SavePreset{"Club", station("SP5ZZZ"), std::nullopt});
    workers_->calls.clear();
    const json::Value reply = run(requests::DeletePreset{home});
    EXPECT_EQ(names(reply), (std::vector<std::string>{"Club", "Park"}));
    EXPECT_EQ(active(reply), std::nullopt);
    EXPECT_EQ(member<model::Operating>(reply, "operating").station_callsign, "SP5ABC");
    EXPECT_TRUE(workers_->calls.empty());
}

TEST_F(PresetArms, EquipmentPresetStoresTheHardwareThenAppliesRigThenRotor) {
    const json::Value reply = run(requests::SaveEquipmentPreset{std::nullopt, "Shack", station("SP5ABC"),
                                                                hardware("10.0.0.5", "10.0.0.6"), true});
    const Uuid shack = id_named(reply, "Shack");
    EXPECT_EQ(places(reply).size(), 1U);
    EXPECT_EQ(workers_->calls, (std::vector<std::string>{"rig 10.0.0.5", "rotor 10.0.0.6"}));
    {
        store::Store s = open();
        EXPECT_EQ(store::radio_connections(s.connection), hardware("10.0.0.5", "10.0.0.6"));
    }

    // With its id, a new version of the same preset.
    workers_->calls.clear();
    const json::Value again = run(requests::SaveEquipmentPreset{shack, "Shack 2", station("SP5ABC"),
                                                                hardware("10.0.0.7", "10.0.0.6"), std::nullopt});
    EXPECT_EQ(names(again), (std::vector<std::string>{"Shack 2"}));
    EXPECT_EQ(workers_->calls, (std::vector<std::string>{"rig 10.0.0.7", "rotor 10.0.0.6"}));
}

TEST_F(PresetArms, SetOperatingStoresTheCheckedContextThenAppliesIt) {
    model::Operating o = station("SP5ABC", "40m");
    o.my_gridsquare = "jo91QR";
    const json::Value reply = run(requests::SetOperating{o});
    const auto stored = member<model::Operating>(reply, "operating");
    EXPECT_EQ(stored.my_gridsquare, "JO91qr");
    EXPECT_EQ(stored.band, "40m");
    EXPECT_EQ(workers_->calls, (std::vector<std::string>{"operating SP5ABC 40m"}));
    EXPECT_EQ(changes(), 1);
}

// A failing step ends the request with its error; what came before stays.
TEST_F(PresetArms, AFailingReApplicationKeepsWhatWasStored) {
    workers_->fail_at = "operating";
    EXPECT_EQ(error_of([&] { run(requests::SetOperating{station("SP5ABC", "15m")}); }), "rig state unavailable");
    {
        store::Store s = open();
        EXPECT_EQ(store::load_operating(s.connection).band, "15m");
    }

    workers_->fail_at = "rig";
    workers_->calls.clear();
    EXPECT_EQ(error_of([&] {
                  run(requests::SaveEquipmentPreset{std::nullopt, "Shack", station("SP5ABC"),
                                                    hardware("10.0.0.5", "10.0.0.6"), std::nullopt});
              }),
              "rig state unavailable");
    EXPECT_EQ(workers_->calls, (std::vector<std::string>{"rig 10.0.0.5"}));  // no rotor step
    store::Store s = open();
    EXPECT_EQ(store::list_presets(s.connection).size(), 1U);
    EXPECT_EQ(store::radio_connections(s.connection).rig.host, "10.0.0.5");
    // Every failed request still tells the front end to read again.
    EXPECT_EQ(changes(), 2);
}

TEST_F(PresetArms, RefusalsPassUpUnchangedAndStoreNothing) {
    const Uuid home = id_named(run(requests::SavePreset{"Home", station("SP5ABC"), std::nullopt}), "Home");
    const Uuid unknown = new_uuid_v4();
    model::Operating bad_grid = station("SP5ABC");
    bad_grid.my_gridsquare = "JO9";
    struct Case {
        const char* what;
        requests::Request request;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"blank name", requests::SavePreset{"  ", station("SP5ABC"), std::nullopt}, "invalid preset name"},
        {"long name", requests::SavePreset{std::string(65, 'n'), station("SP5ABC"), std::nullopt},
         "invalid preset name"},
        {"control in name", requests::UpdatePreset{home, "Ho\x01me", station("SP5ABC"), std::nullopt},
         "invalid preset name"},
        {"no callsign", requests::SavePreset{"Park", station(""), std::nullopt}, "preset needs a station callsign"},
        {"no callsign, equipment",
         requests::SaveEquipmentPreset{std::nullopt, "Park", station(""), hardware("h", "127.0.0.1"), std::nullopt},
         "preset needs a station callsign"},
        {"operating check", requests::SavePreset{"Park", bad_grid, std::nullopt}, "invalid grid locator"},
        {"hardware check",
         requests::SaveEquipmentPreset{std::nullopt, "Park", station("SP5ABC"), hardware(" ", "127.0.0.1"),
                                       std::nullopt},
         "invalid hardware address"},
        {"unknown id, equipment",
         requests::SaveEquipmentPreset{unknown, "Park", station("SP5ABC"), hardware("h", "127.0.0.1"), true},
         "prepared settings not found"},
        {"unknown id, update", requests::UpdatePreset{unknown, "Park", station("SP5ABC"), std::nullopt},
         "prepared settings not found"},
        {"unknown id, activate", requests::ActivatePreset{unknown}, "prepared settings not found"},
        {"unknown id, delete", requests::DeletePreset{unknown}, "prepared settings not found"},
        {"set_operating check", requests::SetOperating{bad_grid}, "invalid grid locator"},
    };
    workers_->calls.clear();
    for (const Case& c : cases) {
        EXPECT_EQ(error_of([&] { run(c.request); }), c.error) << c.what;
        store::Store s = open();
        EXPECT_EQ(store::list_presets(s.connection).size(), 1U) << c.what;
        EXPECT_EQ(store::load_operating(s.connection).my_gridsquare, "") << c.what;
        EXPECT_EQ(store::radio_connections(s.connection), model::Hardware{}) << c.what;
    }
    EXPECT_TRUE(workers_->calls.empty());
}

TEST_F(PresetArms, TheLimitOfLivePresets) {
    {
        store::Store s = open();
        for (int i = 1; i < 128; ++i) store::save_preset(s, std::nullopt, "p" + std::to_string(i), station("SP5ABC"));
    }
    const json::Value full = run(requests::SavePreset{"p128", station("SP5ABC"), std::nullopt});
    EXPECT_EQ(member<std::vector<model::Preset>>(full, "presets").size(), 128U);
    EXPECT_EQ(error_of([&] {
                  run(requests::SavePreset{"one more", station("SP5ABC"), std::nullopt});
              }),
              "at most 128 presets");
    // Room again once one is deleted.
    run(requests::DeletePreset{id_named(full, "p1")});
    EXPECT_EQ(error_of([&] { run(requests::SavePreset{"one more", station("SP5ABC"), std::nullopt}); }), "no error");
}

// Without radio control installed, a session's workers do nothing but
// still read and check what they are handed.
TEST_F(PresetArms, IdleWorkersCheckRotorSettingsAndNothingElse) {
    session().slot<handlers::StationWorkersSlot>().set(handlers::idle_station_workers());
    model::Hardware h = hardware("10.0.0.5", "127.0.0.1");
    const json::Value reply =
        run(requests::SaveEquipmentPreset{std::nullopt, "Shack", station("SP5ABC"), h, std::nullopt});
    EXPECT_EQ(names(reply), (std::vector<std::string>{"Shack"}));
    EXPECT_NO_THROW(run(requests::SetOperating{station("SP5ABC", "40m")}));

    {
        store::Store s = open();
        store::put_meta_json(s.connection, store::meta_key::rig, "{\"enabled\":\"yes\"}");
    }
    EXPECT_NE(error_of([&] { run(requests::SetOperating{station("SP5ABC", "40m")}); }), "no error");
}

}  // namespace
}  // namespace korvale::dispatch
