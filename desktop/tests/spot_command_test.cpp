// The spot command through the command table: a check answers the form's
// problems and body without any traffic; its arguments are read strictly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.hpp"

namespace korvale::shell {
namespace {

using testing::Shell;

// The first call gives a valid form with send false, the second a faulty one with send true;
// neither may post a spot.
TEST(SpotCommand, ACheckAnswersProblemsAndBodyInKeyOrder) {
    Shell shell;
    // The problem texts compared below are the English ones. The language outlives this call, and
    // Shell's destructor sets it back to 0.
    set_message_language(1);
    // The input is untidy on purpose: the activator has spaces and small letters, mode and
    // reference are in small letters, and the comment is left out. The body has them trimmed and
    // in capitals, with an empty "comments". The frequency goes from hertz to kilohertz without
    // trailing zeros: 7074250 becomes "7074.25".
    Reply r = shell.call("spot", R"({"spot":{"activator":" sp9abc ","spotter":"SP9XYZ","frequency_hz":7074250,)"
                                 R"("mode":"ft8","reference":"sp-0123"},"send":false})");
    ASSERT_TRUE(r.ok) << r.body();
    const json::Value v = json::parse_value(r.body());
    EXPECT_EQ(json::write_compact(*v.find("body")),
              R"({"activator":"SP9ABC","comments":"","frequency":"7074.25","mode":"FT8","reference":"SP-0123",)"
              R"("source":"korvale","spotter":"SP9XYZ"})");
    // A check posts nothing, so there is no outcome to report, but the member is still written, as
    // null.
    EXPECT_TRUE(v.find("outcome")->is_null());
    EXPECT_TRUE(v.find("problems")->items().empty());
    EXPECT_FALSE(v.find("test_server")->as_bool());
    EXPECT_TRUE(r.body().starts_with(R"({"body":)")) << r.body();
    // The answer's members in the order the page has always had them.
    EXPECT_EQ(r.body(),
              R"({"body":{"activator":"SP9ABC","comments":"","frequency":"7074.25","mode":"FT8","reference":"SP-0123",)"
              R"("source":"korvale","spotter":"SP9XYZ"},"problems":[],"outcome":null,"server":"api.pota.app",)"
              R"("test_server":false})");

    // With problems, send true posts nothing and says why.
    r = shell.call("spot", R"({"spot":{"activator":"","spotter":"SP9XYZ","frequency_hz":0,"mode":"",)"
                           R"("reference":"SP-0123","comment":""},"send":true})");
    // Problems in the form are part of a successful answer; a failed reply is kept for arguments
    // that cannot be read.
    ASSERT_TRUE(r.ok) << r.body();
    // All the problems come back at once, in the order activator, frequency, mode. A frequency of
    // 0 lies in no band.
    EXPECT_EQ(json::write_compact(*json::parse_value(r.body()).find("problems")),
              R"(["Enter the activator's call.","The frequency is not in any band.","Choose the mode."])");
}

TEST(SpotCommand, ArgumentsAreRead) {
    Shell shell;
    // A complete form, so that in the first two cases only the send argument can be at fault.
    const std::string form =
        R"({"activator":"SP9ABC","spotter":"SP9XYZ","frequency_hz":7074000,"mode":"CW","reference":"SP-0123"})";
    // Errors inside the form are reported under the argument `spot`, with the reason after it.
    // With only the activator given, the first field missed is spotter, and 7.5 is refused rather
    // than rounded because the frequency is a whole number.
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"spot":)" + form + "}", "invalid args `send` for command `spot`: command spot missing required key send"},
        {R"({"spot":)" + form + R"(,"send":"yes"})",
         "invalid args `send` for command `spot`: invalid type: string \"yes\", expected a boolean"},
        {R"({"spot":{"activator":"SP9ABC"},"send":false})",
         "invalid args `spot` for command `spot`: missing field `spotter`"},
        {R"({"spot":{"activator":"SP9ABC","spotter":"SP9XYZ","frequency_hz":7.5,"mode":"CW","reference":"SP-0123"},"send":false})",
         "invalid args `spot` for command `spot`: invalid type: floating point `7.5`, expected u64"},
    };
    for (const auto& [args, expected] : cases) {
        const Reply r = shell.call("spot", args);
        EXPECT_FALSE(r.ok) << args;
        // A text failure is compared without its JSON quotes and escapes, so the expected messages
        // can be written plainly; any other value is compared as JSON text.
        EXPECT_EQ(r.value.is_string() ? r.value.as_string() : r.body(), expected) << args;
    }
}

}  // namespace
}  // namespace korvale::shell
