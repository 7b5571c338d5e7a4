/*
 * Checks the JSON forms of the rig, rotor and hardware settings and the rules that rotor settings
 * must meet. JSON reaches the records by two routes, straight from stored text or through an
 * already parsed value, and some inputs are treated differently on the two. Reading checks only
 * shape and number ranges, while validate_rotor_preferences judges the meaning, so a parking
 * position of 400 can be read but does not pass validation. The validator's error texts follow the
 * message language, a setting shared by the whole process.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/hardware.hpp"

#include "base/messages.hpp"
#include "support/error_of.hpp"

namespace korvale::model {
namespace {

using testing_support::read_error_of;

// Takes the route of a request: the text first becomes a json::Value and the record is built from
// that. Calling json::from_text on the record type is the direct route for stored text.
template <class T>
T buffered(const std::string& text) {
    return json::from_buffered<T>(json::from_text<json::Value>(text));
}

TEST(RigPreferencesJson, DefaultsOmissionsAndRules) {
    // An empty object gives the default settings. While at their defaults, radios and tune are
    // left out of the output, but enabled, host and port are written even then.
    const rig::Preferences empty = json::from_text<rig::Preferences>("{}");
    EXPECT_EQ(empty, rig::default_hamlib_settings());
    EXPECT_EQ(json::to_compact(empty), R"({"enabled":false,"host":"127.0.0.1","port":4532})");
    EXPECT_EQ(json::to_compact(json::to_value(empty)), R"({"enabled":false,"host":"127.0.0.1","port":4532})");
    // Port 0, a padded host, an empty host and a repeated radio name are all kept as given, since
    // the reader does not judge them. The first radio's keys come in reverse and are written back
    // as name, host, port.
    rig::Preferences full = json::from_text<rig::Preferences>(
        R"({"enabled":true,"tune":true,"port":0,)"
        R"("radios":[{"port":4533,"host":" h ","name":"A"},{"name":"A","host":"","port":1}]})");
    EXPECT_EQ(full.radios.size(), 2u);
    EXPECT_EQ(full.radios[0], (rig::Radio{"A", " h ", 4533}));
    EXPECT_EQ(json::to_compact(full),
              R"({"enabled":true,"host":"127.0.0.1","port":0,"radios":[{"name":"A","host":" h ","port":4533},)"
              R"({"name":"A","host":"","port":1}],"tune":true})");
    // Goes out through a value and back by the request route; the sorted keys on the way must not
    // change the result.
    EXPECT_EQ(buffered<rig::Preferences>(json::to_compact(json::to_value(full))), full);

    // A port must be a whole number from 0 to 65535: 70000 and -1 fail by value, 4532.0 and the
    // quoted number by type, even though 4532.0 has no fraction. The text "no error" marks input
    // that is accepted, here an empty array.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"port":70000})", "invalid value: integer `70000`, expected u16"},
        {R"({"port":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"port":4532.0})", "invalid type: floating point `4532.0`, expected u16"},
        {R"({"port":"4532"})", "invalid type: string \"4532\", expected u16"},
        {R"({"radios":null})", "invalid type: null, expected a sequence"},
        {R"({"host":null})", "invalid type: null, expected a string"},
        {R"({"radios":[{"name":"A","host":"h"}]})", "missing field `port`"},
        {R"({"radios":[{"name":null,"host":"h","port":1}]})", "invalid type: null, expected a string"},
        {R"({"Enabled":true})", "unknown field `Enabled`, expected one of `enabled`, `host`, `port`, `radios`, `tune`"},
        {R"({"radios":[{"name":"A","host":"h","port":1,"x":0}]})",
         "unknown field `x`, expected one of `name`, `host`, `port`"},
        {"[]", "no error"},
        {"true", "invalid type: boolean `true`, expected struct Preferences"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(read_error_of([&] { json::from_text<rig::Preferences>(input); }), expected) << input;
}

TEST(RotorPreferencesJson, DefaultsOmissionsAndRules) {
    // A null connection and an empty antenna list mean the same as leaving both keys out.
    const rotor::Preferences empty = json::from_text<rotor::Preferences>(R"({"connection":null,"antennas":[]})");
    EXPECT_EQ(empty, rotor::default_rotor_settings());
    // An unset connection and an empty antenna list are omitted, whereas unset limits and an unset
    // park_azimuth are written as null.
    const std::string default_text =
        R"({"enabled":false,"host":"127.0.0.1","port":4533,"min_az":null,"max_az":null,"park_azimuth":null,"park_on_exit":false})";
    EXPECT_EQ(json::to_compact(empty), default_text);
    // The connection may be an object with one key and a null value; it reads like the plain
    // string and is written back as one. 32767 is the highest i16, so both limits and the position
    // of 400 pass the reader, which knows only the number types.
    rotor::Preferences p = json::from_text<rotor::Preferences>(
        R"({"connection":{"external":null},"min_az":-360,"max_az":32767,"park_azimuth":400,"antennas":["Yagi"]})");
    EXPECT_EQ(p.connection, rotor::RotorConnection::external);
    EXPECT_EQ(json::to_compact(p),
              R"({"enabled":false,"connection":"external","host":"127.0.0.1","port":4533,"min_az":-360,"max_az":32767,)"
              R"("park_azimuth":400,"park_on_exit":false,"antennas":["Yagi"]})");
    // The value form sorts the keys, so antennas moves from the last place to the first.
    EXPECT_EQ(json::to_compact(json::to_value(p)),
              R"({"antennas":["Yagi"],"connection":"external","enabled":false,"host":"127.0.0.1","max_az":32767,)"
              R"("min_az":-360,"park_azimuth":400,"park_on_exit":false,"port":4533})");
    // {} in place of null is taken only from request values, not stored text.
    EXPECT_EQ(buffered<rotor::Preferences>(R"({"connection":{"local":{}}})").connection, rotor::RotorConnection::local);
    EXPECT_EQ(read_error_of([&] { json::from_text<rotor::Preferences>(R"({"connection":{"local":{}}})"); }),
              "invalid type: map, expected unit");
    // Two keys would name two connections at once. Stored text refuses the same input with a
    // different message, given in the table below.
    EXPECT_EQ(read_error_of([&] { buffered<rotor::Preferences>(R"({"connection":{"local":null,"external":null}})"); }),
              "invalid value: map, expected map with a single key");

    // Two rows sit just past the edges of the number types: 65536 is one above the u16 maximum and
    // -32769 one below the i16 minimum. A negative park_azimuth is refused here already, while
    // negative limits are allowed. Case counts both in key names and in the value of connection.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"park_azimuth":-1})", "invalid value: integer `-1`, expected u16"},
        {R"({"park_azimuth":65536})", "invalid value: integer `65536`, expected u16"},
        {R"({"min_az":-32769})", "invalid value: integer `-32769`, expected i16"},
        {R"({"port":4533.0})", "invalid type: floating point `4533.0`, expected u16"},
        {R"({"connection":"Local"})", "unknown variant `Local`, expected `local` or `external`"},
        {R"({"connection":{"local":null,"external":null}})", "expected value"},
        {R"({"antennas":[null]})", "invalid type: null, expected a string"},
        {R"({"park_on_exit":null})", "invalid type: null, expected a boolean"},
        {R"({"Host":"x"})",
         "unknown field `Host`, expected one of `enabled`, `connection`, `host`, `port`, `min_az`, "
         "`max_az`, `park_azimuth`, `park_on_exit`, `antennas`"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(read_error_of([&] { json::from_text<rotor::Preferences>(input); }), expected) << input;
}

TEST(RotorRequestRecords, ConfigurationAndParking) {
    // A null launch and a missing min_az both read as unset. A missing port is refused, whereas
    // stored preferences fall back to the default port.
    const auto c = buffered<rotor::Configuration>(R"({"connection":"local","host":"h","port":1,"launch":null})");
    EXPECT_EQ(c.launch, std::nullopt);
    EXPECT_EQ(c.min_az, std::nullopt);
    EXPECT_EQ(read_error_of([&] { buffered<rotor::Configuration>(R"({"connection":"local","host":"h"})"); }),
              "missing field `port`");
    EXPECT_EQ(read_error_of(
                  [&] { buffered<rotor::Configuration>(R"({"connection":"local","host":"h","port":1,"park":1})"); }),
              "unknown field `park`, expected one of `connection`, `host`, `port`, `min_az`, `max_az`, `launch`");
    // A missing azimuth reads as std::nullopt and not as 0, but on_exit has to be sent even when
    // azimuth is.
    EXPECT_EQ(buffered<rotor::Parking>(R"({"on_exit":true})"), (rotor::Parking{std::nullopt, true}));
    EXPECT_EQ(read_error_of([&] { buffered<rotor::Parking>(R"({"azimuth":1})"); }), "missing field `on_exit`");
    EXPECT_EQ(read_error_of([&] { buffered<rotor::Parking>(R"({"on_exit":true,"x":1})"); }),
              "unknown field `x`, expected `azimuth` or `on_exit`");
}

TEST(ValidateRotorPreferences, RulesInOrder) {
    using rotor::RotorConnection;
    // Must come before the checks, because the expected texts are in one language: 1 gives
    // English, 0 Polish.
    set_message_language(1);
    // Starts each case from default preferences, which are valid, so an error comes from the
    // change made. The result tests true on success and otherwise carries the message.
    const auto check = [](auto change) {
        rotor::Preferences p;
        change(p);
        auto r = rotor::validate_rotor_preferences(p);
        return r ? std::string("no error") : r.error().message();
    };
    const std::string address = "Enter the rotctld address and port.";
    const std::string local = "Use a local address for a rotator on this computer.";
    const std::string limits = "Enter both azimuth limits from minimum to maximum, or leave both blank.";
    EXPECT_EQ(check([](auto&) {}), "no error");
    // A host made of blanks counts as empty.
    EXPECT_EQ(check([](auto& p) { p.host = "  "; }), address);
    EXPECT_EQ(check([](auto& p) { p.port = 0; }), address);
    // The longest host allowed has 253 characters.
    EXPECT_EQ(check([](auto& p) { p.host = std::string(254, 'h'); }), address);
    EXPECT_EQ(check([](auto& p) { p.host = std::string(253, 'h'); }), "no error");
    EXPECT_EQ(check([](auto& p) { p.host = "a\tb"; }), address);
    // U+0085 is a control character like the tab, but takes two bytes in UTF-8, so looking for
    // single bytes below 32 would not find it.
    EXPECT_EQ(check([](auto& p) { p.host = "a\u0085b"; }), address);
    // For a local connection the host is trimmed and compared without regard to case, and the IPv6
    // loopback address is accepted in brackets.
    EXPECT_EQ(check([](auto& p) {
                  p.connection = RotorConnection::local;
                  p.host = "LOCALHOST";
              }),
              "no error");
    EXPECT_EQ(check([](auto& p) {
                  p.connection = RotorConnection::local;
                  p.host = " 127.0.0.1 ";
              }),
              "no error");
    EXPECT_EQ(check([](auto& p) {
                  p.connection = RotorConnection::local;
                  p.host = "[::1]";
              }),
              "no error");
    EXPECT_EQ(check([](auto& p) {
                  p.connection = RotorConnection::local;
                  p.host = "192.168.1.10";
              }),
              local);
    // Also a loopback address, yet refused: being in the loopback range is not enough to count as
    // local.
    EXPECT_EQ(check([](auto& p) {
                  p.connection = RotorConnection::local;
                  p.host = "127.0.0.2";
              }),
              local);
    EXPECT_EQ(check([](auto& p) {
                  p.connection = RotorConnection::external;
                  p.host = "192.168.1.10";
              }),
              "no error");
    // With no connection chosen, the host is not held to the local rule.
    EXPECT_EQ(check([](auto& p) { p.host = "192.168.1.10"; }), "no error");
    EXPECT_EQ(check([](auto& p) {
                  p.min_az = -360;
                  p.max_az = 360;
              }),
              "no error");
    // The range may span at most 720 degrees: -180 to 540 is exactly that and passes, while -181
    // to 540 spans 721 and fails.
    EXPECT_EQ(check([](auto& p) {
                  p.min_az = -180;
                  p.max_az = 540;
              }),
              "no error");
    EXPECT_EQ(check([](auto& p) {
                  p.min_az = -181;
                  p.max_az = 540;
              }),
              limits);
    // A span of 361 would be fine; this fails because the minimum lies below -360.
    EXPECT_EQ(check([](auto& p) {
                  p.min_az = -361;
                  p.max_az = 0;
              }),
              limits);
    // Equal limits are refused, so the maximum has to be strictly greater than the minimum.
    EXPECT_EQ(check([](auto& p) {
                  p.min_az = 0;
                  p.max_az = 0;
              }),
              limits);
    EXPECT_EQ(check([](auto& p) { p.min_az = 0; }), limits);
    EXPECT_EQ(check([](auto& p) {
                  p.min_az = 0;
                  p.max_az = 721;
              }),
              limits);
    EXPECT_EQ(check([](auto& p) { p.park_azimuth = 360; }), "no error");
    EXPECT_EQ(check([](auto& p) { p.park_azimuth = 361; }), "Parking position must be between 0 and 360°.");
    // 0 is a position like any other, so it satisfies park_on_exit; an unset azimuth does not.
    EXPECT_EQ(check([](auto& p) {
                  p.park_on_exit = true;
                  p.park_azimuth = 0;
              }),
              "no error");
    EXPECT_EQ(check([](auto& p) { p.park_on_exit = true; }), "Enter a parking position first.");
    // Both the address and the limits are wrong here. The address is checked first, so its message
    // is the one returned.
    EXPECT_EQ(check([](auto& p) {
                  p.host = "";
                  p.min_az = 5;
              }),
              address);
    set_message_language(0);
    EXPECT_EQ(check([](auto& p) { p.port = 0; }), "Podaj adres i port rotctld.");
    EXPECT_EQ(check([](auto& p) {
                  p.connection = RotorConnection::local;
                  p.host = "h";
              }),
              "Dla rotora na tym komputerze użyj adresu lokalnego.");
    EXPECT_EQ(check([](auto& p) { p.max_az = 1; }),
              "Podaj oba ograniczenia azymutu w kolejności od minimum do maksimum lub pozostaw oba puste.");
    EXPECT_EQ(check([](auto& p) { p.park_azimuth = 400; }), "Pozycja parkowania musi mieścić się w zakresie 0–360°.");
    EXPECT_EQ(check([](auto& p) { p.park_on_exit = true; }), "Najpierw podaj pozycję parkowania.");
    // The setting outlives this test, so English is put back for those that run later in the same
    // process.
    set_message_language(1);
}

TEST(HardwareJson, FormsAndRules) {
    // Each nested record keeps its own rules on what to omit, while an unset rotor_launch is
    // written as null.
    const Hardware defaults;
    EXPECT_EQ(
        json::to_compact(defaults),
        R"({"rig":{"enabled":false,"host":"127.0.0.1","port":4532},"rig_launch":[],)"
        R"("rotor":{"enabled":false,"host":"127.0.0.1","port":4533,"min_az":null,"max_az":null,"park_azimuth":null,)"
        R"("park_on_exit":false},"rotor_launch":null})");
    // rig, rig_launch and rotor must be present but may be empty. A missing rotor_launch and a
    // null one give equal results.
    EXPECT_EQ(buffered<Hardware>(R"({"rig":{},"rig_launch":[],"rotor":{}})"), defaults);
    EXPECT_EQ(buffered<Hardware>(R"({"rig":{},"rig_launch":[],"rotor":{},"rotor_launch":null})"), defaults);
    Hardware h;
    h.rotor_launch = model::Launch{true, 202, "/dev/ttyUSB1", 9600};
    // The rig side holds a list that pairs a name with a launch record; the rotor side has one
    // optional record. Both have to survive the round trip.
    h.rig_launch = {{"IC-7300", model::Launch{true, 3073, "/dev/ttyUSB0", 0}}};
    EXPECT_EQ(buffered<Hardware>(json::to_compact(h)), h);
    EXPECT_EQ(read_error_of([&] { buffered<Hardware>(R"({"rig":{},"rotor":{}})"); }), "missing field `rig_launch`");
    // On this route a null in place of a record is reported as "unit value", not as "null".
    EXPECT_EQ(read_error_of([&] { buffered<Hardware>(R"({"rig":null,"rig_launch":[],"rotor":{}})"); }),
              "invalid type: unit value, expected struct Preferences");
    EXPECT_EQ(read_error_of([&] { buffered<Hardware>(R"({"rig":{},"rig_launch":[],"rotor":{},"wsjtx":{}})"); }),
              "unknown field `wsjtx`, expected one of `rig`, `rig_launch`, `rotor`, `rotor_launch`");
}

}  // namespace
}  // namespace korvale::model
