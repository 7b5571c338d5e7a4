/*
 * Checks which hardware records are accepted and how they survive a trip through the database. A
 * table of single edits to a default Hardware pins the exact message each edit raises and, where
 * two faults meet, which one is reported first. The database tests then save whole records and
 * compare both the stored JSON and the value read back. They also confirm that a refused record
 * leaves the earlier one in place, whether it is saved alone or together with a preset.
 */
#include "store/radio_connections.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "store/support/fresh_db.hpp"
#include "store/support/writer_db.hpp"

namespace korvale::store {
namespace {

using model::Hardware;
using model::Launch;
using model::RadioLaunch;
using testing::error_of;

TEST(CheckRadioConnections, LimitsInOrder) {
    // Several cases below expect whole sentences meant for the user, so the message language is
    // fixed before the first comparison.
    set_message_language(1);
    using Change = std::function<void(Hardware&)>;
    // A launch that passes the check. A case that uses it can then fail only by the name or the
    // number of entries it sets.
    const Launch good{true, 1, "/dev/ttyUSB0", 0};
    // The default host and port are valid, so a case spells out just the part it breaks:
    // radio("R", "h", 0) is refused for its port alone.
    const auto radio = [](std::string name, std::string host = "127.0.0.1", std::uint16_t port = 4532) {
        return model::rig::Radio{std::move(name), std::move(host), port};
    };
    const struct {
        const char* what;
        Change change;
        const char* expected;
    } cases[] = {
        {"defaults", [](Hardware&) {}, "no error"},
        {"253-byte host", [](Hardware& h) { h.rig.host = std::string(253, 'h'); }, "no error"},
        {"254-byte host", [](Hardware& h) { h.rig.host = std::string(254, 'h'); }, "invalid hardware address"},
        {"blank host", [](Hardware& h) { h.rig.host = "   "; }, "invalid hardware address"},
        {"spaced host", [](Hardware& h) { h.rig.host = " 127.0.0.1 "; }, "no error"},
        {"tab", [](Hardware& h) { h.rig.host = "a\tb"; }, "invalid hardware address"},
        {"U+0080", [](Hardware& h) { h.rig.host = "a\u0080b"; }, "invalid hardware address"},
        {"port 0 while off", [](Hardware& h) { h.rig.port = 0; }, "invalid hardware address"},
        {"128 radios", [&](Hardware& h) { h.rig.radios.assign(128, radio("R")); }, "no error"},
        {"129 radios before any radio", [&](Hardware& h) { h.rig.radios.assign(129, radio("")); },
         "too many radio connections"},
        {"129 launches",
         [&](Hardware& h) {
             // All entries are equal and valid, so the count is what gets refused. The radio cases
             // show both sides of the limit, with 128 passing and 129 failing.
             h.rig_launch.assign(129, RadioLaunch{"R", good});
         },
         "too many radio connections"},
        {"blank radio name", [&](Hardware& h) { h.rig.radios = {radio(" ")}; }, "invalid radio connection"},
        {"129-byte radio name", [&](Hardware& h) { h.rig.radios = {radio(std::string(129, 'r'))}; },
         "invalid radio connection"},
        {"radio name with a control", [&](Hardware& h) { h.rig.radios = {radio("a\x01")}; }, "no error"},
        {"radio host", [&](Hardware& h) { h.rig.radios = {radio("R", "")}; }, "invalid radio connection"},
        {"radio port", [&](Hardware& h) { h.rig.radios = {radio("R", "h", 0)}; }, "invalid radio connection"},
        {"empty launch name",
         [&](Hardware& h) {
             // An empty name passes here, while a blank name in the radio list is refused: the two
             // names follow different rules.
             h.rig_launch = {RadioLaunch{"", good}};
         },
         "no error"},
        {"unknown launch name",
         [&](Hardware& h) {
             // No radio of this name is added, so a launch entry need not match an entry of the
             // radio list.
             h.rig_launch = {RadioLaunch{"FT-991", good}};
         },
         "no error"},
        {"129-byte launch name",
         [&](Hardware& h) {
             h.rig_launch = {RadioLaunch{std::string(129, 'r'), good}};
         },
         "invalid radio name"},
        {"launch name control",
         [&](Hardware& h) {
             // 0x7f is DEL, a control character above the printable ASCII range. A control
             // character in a radio's own name passes, as the \x01 case shows.
             h.rig_launch = {RadioLaunch{"a\x7f", good}};
         },
         "invalid radio name"},
        {"launch model",
         [&](Hardware& h) {
             h.rig_launch = {RadioLaunch{"R", Launch{true, 0, "x", 0}}};
         },
         "Choose a model from Hamlib's list."},
        {"rotor launch",
         [&](Hardware& h) {
             // 14400 is refused as a speed, while the valid launch above passes with 0.
             h.rotor_launch = Launch{true, 1, "x", 14400};
         },
         "Unknown port speed."},
        {"rotor before rig",
         [](Hardware& h) {
             // Two faults at once. The empty host alone would give "invalid hardware address", so
             // getting the parking message (400 is above 360) proves that the rotor is checked
             // before the rig.
             h.rig.host = "";
             h.rotor.park_azimuth = 400;
         },
         "Parking position must be between 0 and 360°."},
    };
    // Each case starts from a new default record, so no edit leaks into the next one, and EXPECT
    // lets the remaining cases run after a failure.
    for (const auto& c : cases) {
        Hardware h;
        c.change(h);
        EXPECT_EQ(error_of([&] { check_radio_connections(h); }), c.expected) << c.what;
    }
}

class RadioConnections : public testing::FreshDatabase {};

TEST_F(RadioConnections, DefaultsStoreAndReadBack) {
    // A database with nothing saved reads as the default record, not as an error.
    EXPECT_EQ(radio_connections(c_), Hardware{});
    Hardware h;
    h.rig.enabled = true;
    // The spaces are accepted by the check and must come back unchanged, since nothing trims the
    // host on its way in or out.
    h.rig.host = " 127.0.0.1 ";
    h.rig.radios = {{"IC-7300", "127.0.0.1", 4534}};
    h.rig_launch = {{"IC-7300", Launch{true, 3073, "/dev/ttyUSB0", 19200}}};
    h.rotor.antennas = {"Yagi"};
    save_radio_connections(c_, h);
    // A rotor launch that is not set is stored as null under its own key. The launches are kept
    // apart from the rig record, so the rig's JSON below has no trace of them; its port 4532 is
    // the default, never set here.
    EXPECT_EQ(load_json_text_by_id(c_, Table::meta, meta_key::rotor_launch), "null");
    EXPECT_EQ(
        load_json_text_by_id(c_, Table::meta, meta_key::rig),
        R"({"enabled":true,"host":" 127.0.0.1 ","port":4532,"radios":[{"name":"IC-7300","host":"127.0.0.1","port":4534}]})");
    EXPECT_EQ(radio_connections(c_), h);
    h.rotor_launch = Launch{true, 202, "/dev/ttyUSB1", 0};
    save_radio_connections(c_, h);
    EXPECT_EQ(radio_connections(c_), h);

    // A refused record writes nothing.
    Hardware bad = h;
    bad.rig.port = 0;
    EXPECT_EQ(error_of([&] { save_radio_connections(c_, bad); }), "invalid hardware address");
    EXPECT_EQ(radio_connections(c_), h);
    // Written past the check, an object now stands where a list belongs. The read has to throw
    // instead of falling back to defaults, and just the 13 characters of "invalid type:" are
    // compared, which leaves the rest of the message free to change.
    put_meta_json(c_, meta_key::rig_launch, "{}");
    EXPECT_EQ(error_of([&] { radio_connections(c_); }).substr(0, 13), "invalid type:");
}

class PresetHardware : public testing::WriterDatabase {};

TEST_F(PresetHardware, SavedWithThePresetOrNotAtAll) {
    model::Operating op;
    op.station_callsign = "SP5ABC";
    Hardware h;
    h.rig.radios = {{"IC-7300", "127.0.0.1", 4534}};
    save_preset(store_, std::nullopt, "Shack", op, h, clock_);
    EXPECT_EQ(radio_connections(connection()), h);

    Hardware bad = h;
    // Only the hardware is at fault here (model 0), yet the preset must be refused with it:
    // afterwards there is still one preset, and the hardware is the one saved with "Shack".
    bad.rig_launch = {{"IC-7300", Launch{true, 0, "x", 0}}};
    set_message_language(1);
    EXPECT_EQ(error_of([&] { save_preset(store_, std::nullopt, "Field", op, bad, clock_); }),
              "Choose a model from Hamlib's list.");
    EXPECT_EQ(list_presets(connection()).size(), 1u);
    EXPECT_EQ(radio_connections(connection()), h);
}

}  // namespace
}  // namespace korvale::store
