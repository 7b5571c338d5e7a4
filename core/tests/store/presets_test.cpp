/*
 * Tests presets from their signed form up to their use as the current operating context. Each
 * save, update or deletion is a signed version, and the state of a preset is worked out from the
 * stored versions, with devices that were revoked left out. Activation then copies a preset into
 * the operating context, which is kept apart from the presets along with the active preset's id
 * and name and the serial numbers. The tests act through the public functions and read the results
 * back from the same connection.
 */
#include "store/presets.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "base/messages.hpp"
#include "model/fixtures.hpp"
#include "store/settings.hpp"
#include "store/support/errors.hpp"
#include "store/support/writer_db.hpp"

namespace korvale::store {
namespace {

using testing::at;
using testing::error_of;

using model::testing::sample_preset;

TEST(PresetEnvelope, SignedUnderThePresetTag) {
    // Computed independently of this code: Ed25519 with the seed 01..20 over
    // "erdyend/uyfcms/7", a zero byte and the canonical body.
    const std::string seed = "0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20";
    // The expected values below are fixed text, so a change to the canonical writing, the tag or
    // the digest fails here, even if signing and verifying still agree with each other.
    const SignedPreset envelope = sign_envelope_preset(sample_preset(), seed);
    EXPECT_EQ(envelope.signer, "79b5562e8fe654f94078b112e8a98ba7901f853ae695bed7e0e3910bad049664");
    EXPECT_EQ(
        envelope.signature,
        "cdcab7f2454f7feca6542b76e4488f98c0f2a5ad89198e032a9380373d318be69c67fe68ea10ce0f7bd91c421943da08562953778bd562f39b1cfc6950323201");
    EXPECT_EQ(signed_preset_digest(envelope), "8516d071379e1bf1c99c2af50dfa9d3b89f004fac13e501b24c8a54917c36298");
    EXPECT_NO_THROW(verify_envelope_preset(envelope, envelope.signer));
    // The same bytes under another tag do not verify.
    EXPECT_NE(error_of([&] { crypto::verify_envelope(envelope, envelope.signer, crypto::tag::setting); }), "no error");
    // Read back from its compact text, in any member order: the same check and digest.
    const auto reread = json::from_bytes<SignedPreset>(json::to_compact(envelope));
    // The compact text has a different member order from the canonical one, so passing here shows
    // that check and digest work on the decoded record and not on the bytes it came from.
    EXPECT_NO_THROW(verify_envelope_preset(reread, envelope.signer));
    EXPECT_EQ(signed_preset_digest(reread), signed_preset_digest(envelope));
}

TEST(CheckPresetRecord, RulesInOrder) {
    // Takes a new sample for each call, applies one change and returns the error text, so no case
    // inherits the change of another.
    const auto with = [](auto change) {
        model::PresetRecord p = sample_preset();
        p.operating.equipment[0].antennas[1].name = "Vertical";  // a tab is no antenna name
        change(p);
        return error_of([&] { check_preset_record(p); });
    };
    EXPECT_EQ(with([](auto&) {}), "no error");
    EXPECT_EQ(with([](auto& p) { p.name = "  "; }), "invalid preset name");
    // 65 characters with the space, against the 64 accepted on the next line.
    EXPECT_EQ(with([](auto& p) { p.name = " " + std::string(64, 'n'); }), "invalid preset name");
    EXPECT_EQ(with([](auto& p) { p.name = std::string(64, 'n'); }), "no error");
    // This one and the next end in control characters, one from ASCII and one from the range above
    // it, so the check has to decode UTF-8 and not just look at single bytes.
    EXPECT_EQ(with([](auto& p) { p.name = "a\x7f"; }), "invalid preset name");
    EXPECT_EQ(with([](auto& p) { p.name = "a\u009f"; }), "invalid preset name");
    EXPECT_EQ(with([](auto& p) { p.updated_at = "soon"; }), "invalid preset timestamp");
    // The fraction of 13 digits is what fails: the same time and offset without a fraction pass on
    // the next check.
    EXPECT_EQ(with([](auto& p) { p.updated_at = "2026-03-05T14:07:09.1234567890123+02:00"; }),
              "invalid preset timestamp");
    EXPECT_EQ(with([](auto& p) { p.updated_at = "2026-03-05T14:07:09+02:00"; }), "no error");
    EXPECT_EQ(with([](auto& p) { p.operating.icon = "x"; }), "unknown station mark");
    // Two faults at once: the timestamp is reported, so it is checked before the station mark.
    EXPECT_EQ(with([](auto& p) {
                  p.updated_at = "soon";
                  p.operating.icon = "x";
              }),
              "invalid preset timestamp");
}

// The helpers read straight from the database, so a test sees what was stored and not what a call
// returned.
class Presets : public testing::WriterDatabase {
protected:
    // Sets a callsign because saving a preset without one is refused. Empty band or mode texts are
    // used by the activation tests, where they decide what is carried over.
    model::Operating station(std::string band = "20m", std::string mode = "SSB") {
        model::Operating o;
        o.station_callsign = "SP5ABC";
        o.band = std::move(band);
        o.mode = std::move(mode);
        return o;
    }
    // Keeps the order of list_presets, so comparing with a vector checks the sorting as well.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& p : list_presets(connection())) out.push_back(p.name);
        return out;
    }
    std::optional<model::Activity> active() {
        return load_meta<model::Activity>(connection(), meta_key::active_activity);
    }
    // Counts stored versions, not presets on show: one hidden by a revocation still counts.
    std::int64_t versions() { return count_table_rows(connection(), CountedTable::presets); }
    // A version from another device, stored as received.
    void store_version(std::size_t member, const Uuid& id, std::string name, std::string updated_at,
                       bool deleted = false) {
        // Skips save_preset and its checks and clock, so a test can choose the author, the time
        // and the tombstone flag freely.
        model::PresetRecord r{logbook_.context().collection,
                              id,
                              logbook_.member(member).device.id,
                              std::move(updated_at),
                              deleted,
                              std::move(name),
                              station()};
        const SignedPreset e = sign_envelope_preset(std::move(r), logbook_.member(member).signing_secret);
        // The key is the digest and not the preset id, so several versions of one preset lie side
        // by side and the current one has to be picked among them.
        write_section_record(connection(), Table::presets, signed_preset_digest(e), e);
    }
};

TEST_F(Presets, SaveUpdateDeleteAndListOrder) {
    // The refusal of a call with a dash is compared in English further down, so the language has
    // to be set first.
    set_message_language(1);
    const Uuid b = save_preset(store_, std::nullopt, " beta ", station(), std::nullopt, clock_);
    const Uuid a = save_preset(store_, std::nullopt, "Alpha", station(), std::nullopt, clock_);
    save_preset(store_, std::nullopt, "alpha", station(), std::nullopt, clock_);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "alpha", "beta"}));  // bytes: capitals first; trimmed

    // Two saves within one millisecond: the later save is the current version.
    update_preset(store_, a, "Alpha 2", station(), clock_);
    update_preset(store_, a, "Alpha 3", station(), clock_);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha 3", "alpha", "beta"}));

    delete_preset(store_, b, clock_);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha 3", "alpha"}));
    // A deleted preset is answered like one that never existed, by each of the four calls that
    // take its id.
    EXPECT_EQ(error_of([&] { update_preset(store_, b, "beta", station(), clock_); }), "prepared settings not found");
    EXPECT_EQ(error_of([&] { delete_preset(store_, b, clock_); }), "prepared settings not found");
    EXPECT_EQ(error_of([&] { activate_preset_tx(store_, b); }), "prepared settings not found");
    EXPECT_EQ(error_of([&] { set_preset_place(store_, b, true, clock_); }), "prepared settings not found");
    // Taken after the successful writes; the refusals that follow must leave this number as it is.
    const auto stored = versions();

    // Refusals in order; nothing written.
    EXPECT_EQ(error_of([&] {
                  // Trimmed, this name would have 64 characters and be valid. It is refused with
                  // 65, so the length is measured before the outer space is removed.
                  save_preset(store_, std::nullopt, " " + std::string(64, 'n'), station(), std::nullopt, clock_);
              }),
              "invalid preset name");
    model::Operating bad = station();
    bad.station_callsign = "";
    EXPECT_EQ(error_of([&] { save_preset(store_, std::nullopt, "x", bad, std::nullopt, clock_); }),
              "preset needs a station callsign");
    // The callsign is still empty, so the locator message shows that the locator is checked before
    // the callsign.
    bad.my_gridsquare = "J0";
    EXPECT_EQ(error_of([&] { save_preset(store_, std::nullopt, "x", bad, std::nullopt, clock_); }),
              "invalid grid locator");
    bad = station();
    bad.station_callsign = "SP5-123";
    EXPECT_TRUE(error_of([&] {
                    save_preset(store_, std::nullopt, "x", bad, std::nullopt, clock_);
                }).starts_with("A call with a dash"));
    revoke(self_);
    // The device is revoked by now, yet the bad name is reported: the name is checked before the
    // right to write. With a good name the next call gets as far as the revocation.
    EXPECT_EQ(error_of([&] { save_preset(store_, std::nullopt, "\t", station(), std::nullopt, clock_); }),
              "invalid preset name");
    EXPECT_EQ(error_of([&] { save_preset(store_, std::nullopt, "x", station(), std::nullopt, clock_); }),
              "device revoked");
    EXPECT_EQ(versions(), stored);
}

TEST_F(Presets, AWorkProfileIsFoundByIdWhileLive) {
    const Uuid a = save_preset(store_, std::nullopt, "Field day", station(), std::nullopt, clock_);
    const Uuid b = save_preset(store_, std::nullopt, "Portable", station("40m", "CW"), std::nullopt, clock_);
    EXPECT_EQ(find_work_profile(store_, a).name, "Field day");
    EXPECT_EQ(find_work_profile(store_, b).operating.band, "40m");
    delete_preset(store_, b, clock_);
    // A deleted profile and an id that was never used give the same text, in both languages.
    for (const auto& [language, text] :
         {std::pair{0, "nie ma takiego profilu pracy"}, std::pair{1, "there is no such work profile"}}) {
        set_message_language(language);
        EXPECT_EQ(error_of([&] { find_work_profile(store_, b); }), text);
        EXPECT_EQ(error_of([&] { find_work_profile(store_, new_uuid_v4()); }), text);
    }
    // The language is not part of the store, so it is put back to 0 here and does not reach later
    // tests through a new database.
    set_message_language(0);
}

TEST_F(Presets, WinnerRulesAcrossDevices) {
    const std::size_t x = logbook_.add_device("x");
    const std::size_t y = logbook_.add_device("y");
    const Uuid id = new_uuid_v4();
    // Both versions carry the same time, so the greater device id decides. Which device has it is
    // worked out at run time, not assumed from the order in which they were added.
    const bool x_greater = logbook_.member(x).device.id > logbook_.member(y).device.id;
    // Neither device has been granted in this database, and their versions still count: the
    // listing leaves out revoked devices, while unknown ones are stopped by check_received_preset
    // on arrival.
    store_version(x, id, "from x", "2026-03-05T14:07:09.120Z");
    store_version(y, id, "from y", "2026-03-05T14:07:09.120Z");
    EXPECT_EQ(names(), (std::vector<std::string>{x_greater ? "from x" : "from y"}));
    // A tombstone that wins hides the preset; a later live version brings it back.
    store_version(x, id, "gone", "2026-03-05T14:07:10.000Z", true);
    EXPECT_TRUE(names().empty());
    store_version(y, id, "back", "2026-03-05T14:07:11.000Z");
    EXPECT_EQ(names(), (std::vector<std::string>{"back"}));
    // Saving here after a version dated ahead still makes the new version current.
    store_version(y, id, "ahead", "2027-01-01T00:00:00.000Z");
    // The stored version is dated 2027, so ordering by the plain clock time could leave the user's
    // own change hidden behind it.
    update_preset(store_, id, "mine", station(), clock_);
    EXPECT_EQ(names(), (std::vector<std::string>{"mine"}));
}

TEST_F(Presets, ARevokedDeviceGivesNoCurrentVersion) {
    const std::size_t x = logbook_.add_device("x");
    const Uuid shared = save_preset(store_, std::nullopt, "mine", station(), std::nullopt, clock_);
    const Uuid own_of_x = new_uuid_v4();
    // Dated far ahead so that it beats the local version until its author is revoked.
    store_version(x, shared, "renamed by x", "2027-01-01T00:00:00.000Z");
    store_version(x, own_of_x, "made by x", "2027-01-01T00:00:00.000Z");
    EXPECT_EQ(names(), (std::vector<std::string>{"made by x", "renamed by x"}));
    const auto stored = versions();

    revoke(x);
    // The shared preset falls back to the local version underneath, and the one that had versions
    // from the revoked device alone disappears. Nothing is deleted: the count below is unchanged.
    EXPECT_EQ(names(), (std::vector<std::string>{"mine"}));
    EXPECT_EQ(versions(), stored);
    // A tombstone of a revoked device deletes nothing either.
    store_version(x, shared, "gone", "2027-01-02T00:00:00.000Z", true);
    EXPECT_EQ(names(), (std::vector<std::string>{"mine"}));
}

TEST_F(Presets, ReceivedVersionsAreCheckedInOrder) {
    const std::size_t other = logbook_.add_device("portable");
    const Uuid collection = logbook_.context().collection;
    model::PresetRecord r{
        collection, new_uuid_v4(), logbook_.member(other).device.id, "2026-03-05T14:07:09.120Z", false,
        "Park",     station()};
    const SignedPreset good = sign_envelope_preset(r, logbook_.member(other).signing_secret);
    const auto check = [&](const SignedPreset& e) {
        return error_of([&] { check_received_preset(connection(), e, collection); });
    };
    // The signature is good, but the device has no grant yet. After grant(other) the very same
    // envelope passes.
    EXPECT_EQ(check(good), "preset from a device this collection does not know");
    grant(other);
    EXPECT_EQ(check(good), "no error");
    EXPECT_EQ(error_of([&] { check_received_preset(connection(), good, new_uuid_v4()); }),
              "preset belongs to another collection");
    SignedPreset bad = good;
    bad.body.name = " ";
    bad.body.collection = new_uuid_v4();  // the record is checked first
    // The body has a blank name and a foreign collection, and the name is what gets reported.
    EXPECT_EQ(check(bad), "invalid preset name");
    bad = good;
    // The key of another known device. The mismatch between signer and claimed author is reported
    // as such, before the signature itself is judged.
    bad.signer = logbook_.member(self_).device.signing_key;
    EXPECT_EQ(check(bad), "preset not signed by the device that claims to have written it");
    bad = good;
    // Changed after signing, so the author is right but the signature no longer covers the body.
    bad.body.deleted = true;
    EXPECT_TRUE(check(bad).starts_with("signature error")) << check(bad);
}

TEST_F(Presets, LivePresetLimit) {
    const std::size_t other = logbook_.add_device("other");
    Uuid last;
    // Each pass makes a new id, so these are 128 separate presets; last ends up as the id of the
    // final one.
    for (int i = 0; i < 128; ++i)
        store_version(other, last = new_uuid_v4(), "p" + std::to_string(i), "2026-03-05T14:07:09.120Z");
    // Presets written by another device count towards the limit as well.
    EXPECT_EQ(error_of([&] { save_preset(store_, std::nullopt, "one more", station(), std::nullopt, clock_); }),
              "at most 128 presets");
    // At the limit an update still goes through, because it adds a version and not another live
    // preset.
    EXPECT_EQ(error_of([&] { update_preset(store_, last, "changed", station(), clock_); }), "no error");
}

TEST_F(Presets, ActivationCarriesSerialsAndTheRadio) {
    // Serial 1, the second radio and the custom flag are set on purpose: activation must not take
    // them over as they stand.
    model::Operating a_ctx = station("40m", "CW");
    a_ctx.contest_id = "SP-DX";
    a_ctx.serial = 1;
    a_ctx.equipment = {model::RadioEquipment{"IC-7300", "100", {model::Antenna{"Dipole", {"20m"}}}},
                       model::RadioEquipment{"FT-991", "50", {}}};
    a_ctx.my_rig = "FT-991";
    a_ctx.rig_custom = true;
    const Uuid a = save_preset(store_, std::nullopt, "A", a_ctx, std::nullopt, clock_);
    const Uuid b = save_preset(store_, std::nullopt, "B", station("", ""), std::nullopt, clock_);

    // Current context has a band and a mode: the radio's values survive.
    model::Operating current = station("20m", "SSB");
    current.submode = "USB";
    current.frequency_hz = 14'200'000;
    save_operating(connection(), current);
    // Band, mode and frequency are carried over together from the current context, in place of the
    // preset's own 40m and CW.
    activate_preset_tx(store_, a);
    model::Operating now = load_operating(connection());
    EXPECT_EQ(now.band, "20m");
    EXPECT_EQ(now.mode, "SSB");
    EXPECT_EQ(now.frequency_hz, 14'200'000u);
    EXPECT_EQ(now.my_rig, "IC-7300");  // equipment choices reset: the first radio
    EXPECT_EQ(now.tx_pwr, "100");
    // The antenna is listed for 20m, the carried band, and not for the preset's own 40m, so it has
    // to be chosen after the band is settled.
    EXPECT_EQ(now.my_antenna, "Dipole");  // settled for the carried band
    EXPECT_FALSE(now.rig_custom);
    EXPECT_EQ(active(), (model::Activity{a, "A"}));

    // Stands for contacts logged while A is active. Switching to B must put 57 aside for A before
    // the context is replaced.
    now.serial = 57;
    save_operating(connection(), now);
    activate_preset_tx(store_, b);
    now = load_operating(connection());
    // B has no serial of its own, so the 57 of A must not leak into it.
    EXPECT_EQ(now.serial, 0u);
    // B has an empty band, and the current one is carried over just as with A.
    EXPECT_EQ(now.band, "20m");
    activate_preset_tx(store_, a);
    EXPECT_EQ(load_operating(connection()).serial, 57u);  // whatever A's saved context holds
    using Serials = std::map<Uuid, std::uint32_t>;
    // Leaving a preset records its serial: 57 for A at the first switch, 0 for B at the second.
    EXPECT_EQ(load_meta<Serials>(connection(), meta_key::preset_serials), (Serials{{a, 57}, {b, 0}}));

    // A band without a mode: the preset's own band, mode, submode and frequency.
    model::Operating half = station("20m", "");
    // Carrying over needs both band and mode. With the mode empty the 20m is dropped too, so a
    // band is never paired with a mode from elsewhere.
    save_operating(connection(), half);
    activate_preset_tx(store_, a);
    now = load_operating(connection());
    EXPECT_EQ(now.band, "40m");
    EXPECT_EQ(now.mode, "CW");
    // The preset was saved without a frequency, so none is set, and the earlier 14.2 MHz does not
    // come back.
    EXPECT_EQ(now.frequency_hz, std::nullopt);
}

TEST_F(Presets, SavingTheActivePresetAndDeletingIt) {
    const Uuid a = save_preset(store_, std::nullopt, "A", station("40m", "CW"), std::nullopt, clock_);
    activate_preset_tx(store_, a);
    // Clears band and mode after activation, so the update below can be seen not to fill them with
    // 10m and FM.
    save_operating(connection(), station("", ""));
    model::Operating changed = station("10m", "FM");
    changed.my_city = "Gdańsk";
    // Updating the active preset also rewrites the current context and the name kept with the
    // activity, which is trimmed like the preset's own.
    update_preset(store_, a, " A two ", changed, clock_);
    model::Operating now = load_operating(connection());
    EXPECT_EQ(now.my_city, "Gdańsk");
    EXPECT_EQ(now.band, "");  // the current band and mode stay, even empty
    EXPECT_EQ(now.mode, "");
    EXPECT_EQ(active(), (model::Activity{a, "A two"}));

    delete_preset(store_, a, clock_);
    EXPECT_EQ(active(), std::nullopt);
    // Deleting the active preset takes away the mark that it is active, but the operator goes on
    // with the same context.
    EXPECT_EQ(load_operating(connection()), now);
}

TEST_F(Presets, RefreshAndPlaces) {
    // With no preset there is nothing to activate. The call returns true only when it has just
    // chosen the single live preset, as two lines below.
    EXPECT_FALSE(refresh_active_preset(store_));
    const Uuid a = save_preset(store_, std::nullopt, "A", station(), std::nullopt, clock_);
    EXPECT_TRUE(refresh_active_preset(store_));
    EXPECT_EQ(active(), (model::Activity{a, "A"}));
    EXPECT_FALSE(refresh_active_preset(store_));  // one is active
    // Deleting the active one clears the activity, so the call below starts with none active and
    // two to choose from.
    delete_preset(store_, a, clock_);
    save_preset(store_, std::nullopt, "B", station(), std::nullopt, clock_);
    save_preset(store_, std::nullopt, "C", station(), std::nullopt, clock_);
    EXPECT_FALSE(refresh_active_preset(store_));  // two: none chosen
    EXPECT_EQ(active(), std::nullopt);

    const Uuid p = list_presets(connection()).front().id;
    const auto place_versions = [&] { return count_table_rows(connection(), CountedTable::settings); };
    set_preset_place(store_, p, false, clock_);  // no place yet: nothing to write
    EXPECT_EQ(place_versions(), 0);
    set_preset_place(store_, p, true, clock_);
    // The place is already set to this device, so the repeat writes no second version and the
    // count stays at 1.
    set_preset_place(store_, p, true, clock_);
    EXPECT_EQ(place_versions(), 1);
    EXPECT_EQ(preset_places(connection()), (std::map<Uuid, Uuid>{{p, self_id()}}));
    set_preset_place(store_, p, false, clock_);
    // Taking a place away is a write of its own: the setting stays, with the value "everywhere",
    // and preset_places leaves such entries out.
    EXPECT_EQ(read_setting(connection(), "preset_place:" + p.to_string()), "everywhere");
    EXPECT_TRUE(preset_places(connection()).empty());
}

TEST_F(Presets, CurrentContext) {
    // Nothing saved yet reads as a default context, not as an error.
    EXPECT_EQ(load_operating(connection()), model::Operating{});
    model::Operating op = station();
    // Saving normalises the locator: the first letter pair goes to upper case and the last to
    // lower, so jo91QR is stored as JO91qr.
    op.my_gridsquare = "jo91QR";
    op.equipment = {model::RadioEquipment{"IC-7300", "", {model::Antenna{"Dipole", {}}}}};
    // Differs in case from the radio in the list and still matches it, which is how the antenna
    // gets filled in.
    op.my_rig = "ic-7300";
    save_operating(connection(), op);
    const model::Operating stored = load_operating(connection());
    EXPECT_EQ(stored.my_gridsquare, "JO91qr");
    EXPECT_EQ(stored.my_antenna, "Dipole");
    op.mode = std::string(33, 'M');
    EXPECT_EQ(error_of([&] { save_operating(connection(), op); }), "invalid mode");
    // The refused save left the earlier context in place.
    EXPECT_EQ(load_operating(connection()), stored);
    // Written past save_operating, which would not produce such a member. Names are matched by
    // case, and an unknown one is an error when read, so a damaged context is not quietly taken as
    // an empty one.
    put_meta_json(connection(), meta_key::operating, R"({"Band":"20m"})");
    EXPECT_TRUE(error_of([&] { load_operating(connection()); }).starts_with("unknown field `Band`"));
}

}  // namespace
}  // namespace korvale::store
