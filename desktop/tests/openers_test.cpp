/*
 * Checks what the program hands to the system's own handlers: text escaped for a link, invitation
 * routes, the mail link built from a route, and the targets and folders to open. The mail tests
 * use the same sample route as the route table and take expected text from
 * percent_encode_component, so an encoder fault is best looked for in its own table first. A bad
 * route makes the validity check return false, while the mail and open functions throw Error. The
 * launcher is a fake whose list of opened targets shows what got through.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/encoding.hpp"
#include "shell/openers.hpp"
#include "support.hpp"

namespace korvale::shell {
namespace {

// Wraps the text without checking it, so the tables can also build routes around bad JSON.
std::string route(std::string_view json) { return "p2p:" + base64url_encode_nopad(as_bytes(json)); }

// The parentheses matter: braces would make a string of two characters instead of 64.
const std::string kId(64, 'a');
// Built from kId, which must stay above it, since globals in one file are initialised in order.
const std::string kRelay = route(R"({"id":")" + kId + R"(","addrs":[{"Relay":"https://relay.example/"}]})");

TEST(PercentEncoding, KeepsOnlyUnreservedBytes) {
    // Escaping goes byte by byte with upper-case digits: the dash is three bytes in UTF-8 and
    // gives three escapes. A space becomes %20, and a plus sign is escaped too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a+b/c d", "a%2Bb%2Fc%20d"},
        {"\n", "%0A"},
        {"—", "%E2%80%94"},
        {"ł", "%C5%82"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percent_encode_component(in), out) << in;
}

TEST(RouteAddress, AcceptsOnlyEndpointAddresses) {
    // Key order and extra keys do not matter, and an empty address list passes where a missing one
    // fails. Custom data must fit in bytes, so 255 passes and 256 does not. Padding after the
    // base64 text and an upper-case prefix are refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {kRelay, true},
        {route(R"({"id":")" + kId + R"(","addrs":[]})"), true},
        {route(R"({"addrs":[{"Ip":"10.0.0.1:4"}],"id":")" + kId + R"(","extra":1})"), true},
        {route(R"({"id":")" + kId + R"(","addrs":[{"Custom":{"id":1,"data":[0,255]}}]})"), true},
        {route(R"({"id":")" + kId + R"(","addrs":[{"Custom":{"id":1,"data":[256]}}]})"), false},
        {route(R"({"id":")" + kId + R"(","addrs":[{"Relay":"a","Ip":"b"}]})"), false},
        {route(R"({"id":")" + kId + R"(","addrs":[{"Tcp":"a"}]})"), false},
        {route(R"({"id":"abc","addrs":[]})"), false},
        {route(R"({"id":")" + kId + R"("})"), false},
        {route("not json"), false},
        {kRelay + "=", false},
        {"P2P:" + kRelay.substr(4), false},
        {"p2p:", false},
        {"", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_route_address(text), valid) << text;
}

TEST(InviteMail, BuildsSubjectAndBodyInTheLanguage) {
    // The blanks and line breaks around the route must not reach the body, which ends in a single
    // newline after it.
    std::string target = invite_mail_target("  \n" + kRelay + " \n", "Home", true);
    EXPECT_EQ(target,
              "mailto:?subject=korvale%20%E2%80%94%20invitation%20to%20the%20log%20Home&body=" +
                  percent_encode_component(
                      "In korvale choose Join this computer → Over the internet, paste this invitation and enter "
                      "the code I will give you separately:\n\n" +
                      kRelay + "\n"));
    // The piece looked for runs from the subject into the body, so both must be in Polish.
    EXPECT_NE(invite_mail_target(kRelay, "Dom", false).find("zaproszenie%20do%20dziennika%20Dom&body=W%20korvalu"),
              std::string::npos);
    EXPECT_THROW(invite_mail_target("p2p:!!", "Home", true), Error);
}

TEST(InviteMail, LogbookNameLosesControlsAndIsCutByCharacters) {
    auto subject_name = [](const std::string& name) {
        std::string t = invite_mail_target(kRelay, name, true);
        // "log%20" is six characters long, so `from` lands on the first one of the name, which is
        // returned still encoded.
        auto from = t.find("log%20") + 6;
        return t.substr(from, t.find("&body") - from);
    };
    EXPECT_EQ(subject_name("Ho\tme\n\x7f"), "Home");
    EXPECT_EQ(subject_name(std::string(70, 'x')), std::string(64, 'x'));
    std::string polish;
    for (int i = 0; i < 64; ++i) polish += "ł";
    // 64 of these letters take 128 bytes, so a limit counted in bytes would cut this name in half.
    // The next line adds a 65th letter, which is dropped.
    EXPECT_EQ(subject_name(polish), percent_encode_component(polish));
    EXPECT_EQ(subject_name(polish + "ł"), percent_encode_component(polish));
}

TEST(OpenWithSystem, HandsOnlyWebAndMailTargetsToTheHandler) {
    testing::FakeLauncher launcher;
    for (std::string ok : {"https://a.example/", "http://a.example/", "mailto:x@a.example"}) {
        EXPECT_NO_THROW(open_with_system(launcher, ok)) << ok;
    }
    // The scheme must be in lower case, and text without one, such as a path or an option, is
    // refused.
    for (std::string bad : {"file:///etc/passwd", "/home", "--help", "javascript:alert(1)", "HTTPS://a", ""}) {
        EXPECT_THROW(open_with_system(launcher, bad), Error) << bad;
    }
    // Three targets were accepted, so a count of three means no refused one reached the launcher.
    EXPECT_EQ(launcher.opened.size(), 3u);
}

TEST(OpenWithSystem, OpensOnlyFoldersThatExistByTheirAbsolutePath) {
    testing::FakeLauncher launcher;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    EXPECT_NO_THROW(open_folder_with_system(launcher, folder));
    // One row for each way to fail: a relative path, a file instead of a folder, a folder that
    // does not exist, and text that looks like an option.
    for (std::filesystem::path bad : {std::filesystem::path("tmp"), std::filesystem::path("/proc/self/status"),
                                      folder / "korvale-no-such-folder", std::filesystem::path("--help")}) {
        EXPECT_THROW(open_folder_with_system(launcher, bad), Error) << bad;
    }
    EXPECT_EQ(launcher.opened, std::vector<std::string>{folder.native()});
}

}  // namespace
}  // namespace korvale::shell
