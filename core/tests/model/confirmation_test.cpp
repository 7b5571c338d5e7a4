/*
 * Starts from a valid LoTW confirmation, changes it in one row-specific way and compares the
 * message of check_confirmation. The check stops at the first broken rule, so the order of the
 * rules decides which message is seen.
 */
#include "model/confirmation.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace korvale::model {
namespace {

// The initializer is positional: channel, fields, replaced digests, match text.
Confirmation lotw() {
    return Confirmation{"lotw_rcvd", {{"LOTW_QSL_RCVD", "Y"}, {"LOTW_QSLRDATE", "20240501"}}, {}, std::nullopt};
}

TEST(CheckConfirmation, RulesInOrder) {
    struct Case {
        const char* name;
        std::function<void(Confirmation&)> change;
        const char* expected;
    };
    // Limits are tried on both sides: a value of 256 passes and 257 fails, likewise 16 and 17
    // replacements, and 160 and 161 for the match. A replacement is exactly 64 hex digits in
    // either case. Having no fields is valid, but a blank field is not. The bytes c2 9f are the
    // control character U+009F, so control characters beyond ASCII are refused too.
    const Case cases[] = {
        {"valid", [](Confirmation&) {}, ""},
        {"empty_fields", [](Confirmation& c) { c.fields.clear(); }, ""},
        {"unknown_channel", [](Confirmation& c) { c.channel = "LOTW_RCVD"; }, "unknown confirmation channel"},
        {"other_channels_field", [](Confirmation& c) { c.fields["QSL_RCVD"] = "Y"; }, "invalid confirmation field"},
        {"blank_value", [](Confirmation& c) { c.fields["LOTW_QSL_RCVD"] = " \t"; }, "invalid confirmation field"},
        {"value_256", [](Confirmation& c) { c.fields["LOTW_QSL_RCVD"] = std::string(256, 'Y'); }, ""},
        {"value_257", [](Confirmation& c) { c.fields["LOTW_QSL_RCVD"] = std::string(257, 'Y'); },
         "invalid confirmation field"},
        {"value_tab", [](Confirmation& c) { c.fields["LOTW_QSL_RCVD"] = "Y\t"; }, "invalid confirmation field"},
        {"value_c1", [](Confirmation& c) { c.fields["LOTW_QSL_RCVD"] = "Y\xc2\x9f"; }, "invalid confirmation field"},
        {"replaces_16", [](Confirmation& c) { c.replaces.assign(16, std::string(64, 'A')); }, ""},
        {"replaces_17", [](Confirmation& c) { c.replaces.assign(17, std::string(64, 'a')); },
         "invalid confirmation replacement"},
        {"replaces_63", [](Confirmation& c) { c.replaces = {std::string(63, 'a')}; },
         "invalid confirmation replacement"},
        {"replaces_not_hex", [](Confirmation& c) { c.replaces = {std::string(63, 'a') + "g"}; },
         "invalid confirmation replacement"},
        {"field_before_replaces",
         [](Confirmation& c) {
             // Both parts are broken on purpose; the message must name the field, which is checked
             // first.
             c.fields["X"] = "1";
             c.replaces = {"x"};
         },
         "invalid confirmation field"},
        {"matched_160", [](Confirmation& c) { c.matched = std::string(160, 'm'); }, ""},
        {"matched_161", [](Confirmation& c) { c.matched = std::string(161, 'm'); }, "invalid confirmation match"},
        {"matched_newline", [](Confirmation& c) { c.matched = "a\nb"; }, "invalid confirmation match"},
        {"matched_empty", [](Confirmation& c) { c.matched = ""; }, ""},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row keeps one row's change out of the next.
        Confirmation conf = lotw();
        c.change(conf);
        const auto result = check_confirmation(conf);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(result.has_value()) << c.name;
        } else {
            // Must be an ASSERT: reading the error of a successful result is not valid. It also
            // ends the whole test, so later rows do not run.
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().message(), c.expected) << c.name;
        }
    }
}

}  // namespace
}  // namespace korvale::model
