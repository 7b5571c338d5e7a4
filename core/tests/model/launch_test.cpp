/*
 * Pins how a radio launch is read from JSON, written back and checked, and how a HamlibTool is
 * read from a request. Reading is strict about types and member names but keeps the device text as
 * it came; validate_radio_launch then applies the rules on content in a fixed order. Its messages
 * depend on the language last given to set_message_language, so the last test sets the language
 * before it compares texts and leaves it at 1.
 */
#include "model/launch.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "support/error_of.hpp"

namespace korvale::model {
namespace {

using testing_support::read_error_of;

TEST(LaunchJson, FormsAndReadingRules) {
    // An absent speed reads as 0, and the spaces around COM3 stay: the reader doesn't trim.
    const Launch l = json::from_text<Launch>(R"({"device":" COM3 ","model":1,"enabled":true})");
    EXPECT_EQ(l, (Launch{true, 1, " COM3 ", 0}));
    // The direct writer keeps the record's own order, with enabled first; by way of a json::Value
    // the members come out sorted by key.
    EXPECT_EQ(json::to_compact(l), R"({"enabled":true,"model":1,"device":" COM3 ","speed":0})");
    EXPECT_EQ(json::to_compact(json::to_value(l)), R"({"device":" COM3 ","enabled":true,"model":1,"speed":0})");
    const RadioLaunch rl{"IC-7300", l};
    EXPECT_EQ(json::to_compact(rl),
              R"({"radio":"IC-7300","launch":{"enabled":true,"model":1,"device":" COM3 ","speed":0}})");
    EXPECT_EQ(json::to_compact(json::to_value(rl)),
              R"({"launch":{"device":" COM3 ","enabled":true,"model":1,"speed":0},"radio":"IC-7300"})");
    EXPECT_EQ(json::from_text<std::vector<RadioLaunch>>("[" + json::to_compact(rl) + "]"),
              std::vector<RadioLaunch>{rl});
    EXPECT_EQ(json::from_text<std::optional<Launch>>("null"), std::nullopt);

    // Already holds enabled and device, so the rows that start with it vary just the rest.
    const std::string head = R"({"enabled":false,"device":"x",)";
    // The model is an unsigned 32-bit integer: 4294967295, which is 2^32 - 1, passes and one more
    // fails. Neither 3.0 nor "3" is converted. The speed may be absent but not null.
    const std::vector<std::pair<std::string, std::string>> cases{
        {head + R"("model":4294967295})", "no error"},
        {head + R"("model":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {head + R"("model":-1})", "invalid value: integer `-1`, expected u32"},
        {head + R"("model":3.0})", "invalid type: floating point `3.0`, expected u32"},
        {head + R"("model":"3"})", "invalid type: string \"3\", expected u32"},
        {head + R"("model":0,"speed":null})", "invalid type: null, expected u32"},
        {head + R"("model":0,"baud":9600})",
         "unknown field `baud`, expected one of `enabled`, `model`, `device`, `speed`"},
        {R"({"enabled":true,"model":1})", "missing field `device`"},
        {R"({"enabled":null,"model":1,"device":"x"})", "invalid type: null, expected a boolean"},
        {R"({"enabled":1,"model":1,"device":"x"})", "invalid type: integer `1`, expected a boolean"},
        {R"({"model":1,"device":"x"})", "missing field `enabled`"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(read_error_of([&] { json::from_text<Launch>(input); }), expected) << input;
    EXPECT_EQ(
        read_error_of([&] {
            // The launch inside is complete, as its speed may be left out, so x is the one thing
            // left to refuse.
            json::from_text<RadioLaunch>(R"({"radio":"","launch":{"enabled":false,"model":0,"device":""},"x":1})");
        }),
        "unknown field `x`, expected `radio` or `launch`");
    EXPECT_EQ(read_error_of([&] { json::from_text<RadioLaunch>(R"({"radio":""})"); }), "missing field `launch`");
}

TEST(HamlibToolJson, RequestForms) {
    // Parses the text to a json::Value first and reads the tool from that, not from the text
    // directly.
    const auto buffered = [](const std::string& text) {
        return json::from_buffered<HamlibTool>(json::from_text<json::Value>(text));
    };
    // A tool is a bare string or a map with its name as the single key, where null and an empty
    // map both do as the value. Names are matched with their case.
    EXPECT_EQ(buffered(R"("rotor")"), HamlibTool::rotor);
    EXPECT_EQ(buffered(R"({"rotor":null})"), HamlibTool::rotor);
    EXPECT_EQ(buffered(R"({"rig":{}})"), HamlibTool::rig);
    EXPECT_EQ(read_error_of([&] { buffered(R"("Rotor")"); }), "unknown variant `Rotor`, expected `rig` or `rotor`");
    EXPECT_EQ(read_error_of([&] { buffered(R"({"rig":null,"rotor":null})"); }),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(read_error_of([&] { buffered("7"); }), "invalid type: integer `7`, expected string or map");
}

TEST(ValidateRadioLaunch, RulesInOrderAndLanguages) {
    const auto check = [](Launch l) {
        auto r = validate_radio_launch(l);
        return r ? std::string("no error") : r.error().message();
    };
    // 1 selects the English messages, 0 the Polish ones.
    set_message_language(1);
    // The rules run in the order model, port, speed, and the first one broken is reported: model 0
    // with no port and speed 14400 names the model, while 257 characters with the same speed name
    // the port. The port is judged after trimming, so " -v" fails for its leading dash, and a
    // control character fails inside the text but not at its end.
    const std::vector<std::pair<Launch, std::string>> cases{
        {{false, 1, " COM3 ", 0}, "no error"},
        {{true, 0, "", 14400}, "Choose a model from Hamlib's list."},
        {{true, 1, "  ", 0}, "Choose the port of the device."},
        {{true, 1, std::string(256, 'd'), 0}, "no error"},
        {{true, 1, std::string(257, 'd'), 14400}, "Choose the port of the device."},
        {{true, 1, " -v", 0}, "Choose the port of the device."},
        {{true, 1, "COM\t3", 0}, "Choose the port of the device."},
        {{true, 1, "COM3\n", 0}, "no error"},  // trimmed away
        {{true, 1, "CO\nM3", 0}, "Choose the port of the device."},
        {{true, 1, "COM3", 14400}, "Unknown port speed."},
        {{true, 1, "COM3", 115200}, "no error"},
    };
    for (const auto& [launch, expected] : cases) EXPECT_EQ(check(launch), expected) << launch.device;
    set_message_language(0);
    EXPECT_EQ(check({true, 0, "", 0}), "Wybierz model z listy Hamlib.");
    EXPECT_EQ(check({true, 1, "", 0}), "Wybierz port radia.");
    EXPECT_EQ(check({true, 1, "x", 1}), "Nieznana prędkość portu.");
    // Without this, a test run later in the same process could start with Polish messages.
    set_message_language(1);
}

}  // namespace
}  // namespace korvale::model
