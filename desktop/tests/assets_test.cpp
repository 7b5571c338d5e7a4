/*
 * Tests the front end's built-in files: looking them up by request path, unpacking them, placing
 * the host's script in the page and the two content policies. The first two tests read the real
 * built files, so their expectations depend on the front end's build.
 */
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "shell/assets.hpp"

namespace korvale::shell {
namespace {

TEST(Assets, ServeTheBuiltFrontEnd) {
    const Asset* index = find_asset("/");
    ASSERT_NE(index, nullptr);
    // Compares pointers: the query and fragment are ignored and both paths lead to the same entry.
    EXPECT_EQ(index, find_asset("/index.html?x=1#top"));
    EXPECT_EQ(index->mime, "text/html");
    EXPECT_NE(contents(*index).find("<div id=\"root\"></div>"), std::string::npos);
    EXPECT_EQ(find_asset("/missing.js"), nullptr);
    EXPECT_EQ(find_asset("/../index.html"), nullptr);

    int scripts = 0, fonts = 0;
    for (const auto& a : assets()) {
        EXPECT_EQ(a.key.front(), '/');
        EXPECT_EQ(contents(a).size(), a.size) << a.key;
        if (a.key.ends_with(".js")) {
            ++scripts;
            EXPECT_EQ(a.mime, "text/javascript");
        }
        if (a.key.ends_with(".woff2")) {
            ++fonts;
            EXPECT_EQ(a.mime, "font/woff2");
        }
    }
    EXPECT_GE(scripts, 2);  // the start-up script and the lazily loaded views
    // An exact count, so adding or removing a font file means changing it here.
    EXPECT_EQ(fonts, 12);
}

TEST(Assets, RefusesDamagedFiles) {
    Asset asset = *find_asset("/index.html");
    Asset shorter = asset;
    shorter.packed = asset.packed.substr(0, asset.packed.size() / 2);
    EXPECT_THROW(contents(shorter), Error);
    Asset wrong_size = asset;
    // The packed data is intact here; only the recorded size is one byte short, which shows that
    // contents checks the unpacked length.
    wrong_size.size = asset.size - 1;
    EXPECT_THROW(contents(wrong_size), Error);
}

TEST(Assets, HostAdditionsComeBeforeThePagesScripts) {
    std::string page = with_head_first("<html><head><script type=module></script></head></html>", "<X>");
    EXPECT_EQ(page, "<html><head><X><script type=module></script></head></html>");
    // Without a head element the addition goes to the very front.
    EXPECT_EQ(with_head_first("<p>", "<X>"), "<X><p>");
    std::string script = host_script(HostConfig{"ipc://localhost/", std::nullopt});
    // rfind with position 0 matches only at the start, so this checks that the configuration comes
    // first.
    EXPECT_EQ(script.rfind("window.__KORVALE_CONFIG__ = {\"ipc\":\"ipc://localhost/\"};\n", 0), 0u);
    EXPECT_EQ(host_script(HostConfig{"/s/ipc/", "/s/events"})
                  .rfind("window.__KORVALE_CONFIG__ = {\"ipc\":\"/s/ipc/\",\"events\":\"/s/events\"};\n", 0),
              0u);
    EXPECT_NE(script.find("__KORVALE_HOST__"), std::string::npos);
}

TEST(Assets, PoliciesDifferOnlyInTheCommandChannel) {
    EXPECT_EQ(kContentPolicy.size(), 167u);
    std::string window(kContentPolicy);
    // 25 is the length of the text searched for. If the policy no longer held it, find would
    // return npos and replace would throw.
    window.replace(window.find("ipc: http://ipc.localhost"), 25, "'self'");
    EXPECT_EQ(window, kLoopbackContentPolicy);
}

}  // namespace
}  // namespace korvale::shell
