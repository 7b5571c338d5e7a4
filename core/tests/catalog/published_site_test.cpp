// The published folder through the real HTTPS client against a fake
// download site on loopback.
#include "catalog/published_site.hpp"
#include "catalog/checks.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "support/error_of.hpp"
#include "support/fake_https.hpp"

namespace korvale::catalog::published {
namespace {

using testing_support::error_of;
using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

// The part before the ending must not be empty, and the rows refuse capitals, underscores, spaces,
// slashes and further dots in it. The ending itself must match in lower case, so "sota.YAML" and
// "sota.yml" both fail.
TEST(PublishedFileNames, StrictRule) {
    const struct {
        const char* name;
        bool program, catalog;
    } rows[] = {
        {"wpx-2026.signed.json", true, false},
        {"x.signed.json", true, false},
        {".signed.json", false, false},
        {"WPX.signed.json", false, false},
        {"wpx_2026.signed.json", false, false},
        {"../x.signed.json", false, false},
        {".x.signed.json", false, false},
        {"a..b.signed.json", false, false},
        {"wpx.json", false, false},
        {"sota.yaml", false, true},
        {"a.yaml", false, true},
        {".yaml", false, false},
        {"sota.yml", false, false},
        {"sota.YAML", false, false},
        {"so ta.yaml", false, false},
        {"dir/sota.yaml", false, false},
    };
    for (const auto& r : rows) {
        // Both rules run on each name, so a program file can't pass as a catalog file or the other
        // way round.
        EXPECT_EQ(is_published_program_file(r.name), r.program) << r.name;
        EXPECT_EQ(is_published_catalog_file(r.name), r.catalog) << r.name;
    }
    // The whole name may have 120 characters, ending included. For catalogs 115 + 5 fits and 116 +
    // 5 does not; for programs the longer ending leaves 108 + 12.
    EXPECT_TRUE(is_published_catalog_file(std::string(115, 'a') + ".yaml"));
    EXPECT_FALSE(is_published_catalog_file(std::string(116, 'a') + ".yaml"));
    EXPECT_TRUE(is_published_program_file(std::string(108, 'a') + ".signed.json"));
    EXPECT_FALSE(is_published_program_file(std::string(109, 'a') + ".signed.json"));
}

TEST(PublishedDecoration, InstalledVersions) {
    const std::vector<Program> programs = {{"a.signed.json", "wpx", "WPX", 6, "hunter", false},
                                           {"b.signed.json", "pota-award", "POTA", 1, "hunter", false}};
    // The id wpx is installed as versions 3, 5 and 4, with the highest in the middle, so taking
    // the first or the last would give the wrong answer. "POTA-award" differs from the published
    // "pota-award" in case.
    const std::vector<InstalledProgram> installed = {{"wpx", 3}, {"wpx", 5}, {"wpx", 4}, {"POTA-award", 9}};
    const std::vector<ListedProgram> p = decorate_published_programs(programs, installed);
    EXPECT_EQ(
        json::to_compact(p[0]),
        R"({"contest":false,"file":"a.signed.json","id":"wpx","installed":5,"name":"WPX","role":"hunter","version":6})");
    // Program ids are compared with their case, so version 9 of "POTA-award" does not count here.
    EXPECT_EQ(p[1].installed, std::nullopt);

    const std::vector<Catalog> catalogs = {{"sota.yaml", "sota-x", "SOTA", "SOTA", 13, 10},
                                           {"pga.yaml", "pga", "PGA", "PGA", 1, 10}};
    std::vector<catalog::Summary> summaries(2);
    summaries[0].program = "pga";
    summaries[0].version = 7;
    summaries[1].program = "SOTA";
    summaries[1].id = "another";
    summaries[1].version = 12;
    const std::vector<ListedCatalog> c = decorate_published_catalogs(catalogs, summaries);
    // Catalogs are matched by program, not by id: the installed SOTA has the id "another" and the
    // published one "sota-x", yet version 12 is found.
    EXPECT_EQ(c[0].installed, 12u);
    // The installed "pga" is not taken for the published "PGA". This comparison keeps case, unlike
    // the lookup by program among installed catalogs.
    EXPECT_EQ(c[1].installed, std::nullopt);
    EXPECT_TRUE(decorate_published_programs({}, installed).empty());
}

TEST(CatalogCodeIndex, LaterEntryWins) {
    CodeIndex index;
    // The first two codes both become "SP-0001" once spaces are trimmed and letters upper-cased,
    // so three entries give two keys. Upper-casing touches ASCII letters alone, which is why
    // "żc-1" is stored as "żC-1".
    index_catalog_codes({{" sp-0001", "", "", true}, {"SP-0001 ", "", "", false}, {"żc-1", "", "", false}}, index);
    EXPECT_EQ(index.size(), 2u);
    // The index maps a code to its retired flag. The first entry set it to true and the later one
    // put false in its place.
    EXPECT_FALSE(index.at("SP-0001"));
    EXPECT_TRUE(index.contains("żC-1"));
}

// The service address is taken from an environment variable, so pointing that at the fake server
// sends the ordinary fetching code to loopback. TearDown must unset it, because the domain test
// reads the same variable and expects the default address.
class PublishedSite : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        ::setenv("KORVALE_SERVICE_PROGRAMS", server_.origin().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("KORVALE_SERVICE_PROGRAMS");
        set_message_language(0);
    }
    // The order matters: the server is built from the authority and the fetcher trusts the
    // authority's file, so the authority has to exist before both.
    TestAuthority ca_;
    FakeHttps server_{ca_};
    std::shared_ptr<const http::WebFetcher> fetcher_ = http::web_fetcher(http::curl_client_trusting(ca_.ca_file()));
};

TEST_F(PublishedSite, IndexIsReadLenientlyAndFiltered) {
    // The first row's file name has a capital P and breaks the name rule, so that row is left out
    // and the other two still load. The unknown "new" and "later" are skipped, and with no
    // "catalogs" member that list is empty.
    server_.route("GET", "/programs/index.json",
                  Route{.body = R"({"programs":[{"file":"Prog.signed.json","id":"a","name":"A","version":1},)"
                                R"({"file":"b.signed.json","id":"b","name":"B","version":2,"new":[1]},)"
                                R"({"file":"c.signed.json","id":"c","name":"C","version":3}],"later":{}})",
                        .content_type = "application/json"});
    const Index index = published_programs(*fetcher_);
    ASSERT_EQ(index.programs.size(), 2u);
    EXPECT_EQ(index.programs[0].id, "b");
    EXPECT_EQ(index.programs[1].id, "c");
    EXPECT_TRUE(index.catalogs.empty());

    // A "programs" member of the wrong type spoils the whole index, unlike a single row with a bad
    // file name. The message names the host, which here is the loopback address.
    server_.route("GET", "/programs/index.json", Route{.body = R"({"programs":"none"})"});
    EXPECT_EQ(error_of([&] { published_programs(*fetcher_); }), "the list of programs on 127.0.0.1 cannot be read");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { published_programs(*fetcher_); }), "spis programów na 127.0.0.1 jest nieczytelny");

    set_message_language(1);
    server_.route("GET", "/programs/index.json", Route::html_error(503));
    // rfind with position 0 finds the text only at the very start, so this checks how the message
    // begins and leaves the rest open.
    EXPECT_EQ(error_of([&] { published_programs(*fetcher_); }).rfind("the service answered 503", 0), 0u);
}

TEST_F(PublishedSite, FilesAreFetchedByNameOnly) {
    server_.route("GET", "/programs/wpx-2026.signed.json", Route{.body = "{\"body\":1}"});
    server_.route("GET", "/programs/sota.yaml", Route{.body = "format: zudererodi/1\n"});
    // The body comes back just as it was served. Fetching does not check the content, so a text
    // that is no complete program is returned too.
    EXPECT_EQ(add_published_program(*fetcher_, "wpx-2026.signed.json"), "{\"body\":1}");
    EXPECT_EQ(add_published_catalog(*fetcher_, "sota.yaml"), "format: zudererodi/1\n");
    // The name is checked before a request is made, so "../x.signed.json" can't lead to another
    // path on the site. The refusal names the domain, not the file.
    EXPECT_EQ(error_of([&] { add_published_program(*fetcher_, "../x.signed.json"); }),
              "this is not a program from 127.0.0.1");
    EXPECT_EQ(error_of([&] { add_published_catalog(*fetcher_, "sota.yml"); }), "this is not a catalog from 127.0.0.1");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { add_published_program(*fetcher_, "x.json"); }), "to nie jest program z 127.0.0.1");
    EXPECT_EQ(error_of([&] { add_published_catalog(*fetcher_, ".yaml"); }), "to nie jest katalog z 127.0.0.1");
    // refused names never reach the site
    EXPECT_EQ(server_.requests().size(), 2u);

    set_message_language(1);
    // One byte over the limit is enough for a refusal, and the message states the limit as 1 MiB.
    server_.route("GET", "/programs/big.signed.json", Route{.body_size = kProgramFileLimit + 1});
    EXPECT_EQ(error_of([&] { add_published_program(*fetcher_, "big.signed.json"); }),
              "the service response exceeds 1 MiB");
}

// The domain is the last two labels of the host, without port or path: "a.b.example.net" gives
// "example.net" only if cut too far, so the row fixes the exact result. An IP address is kept
// whole.
TEST(PublishedSiteDomain, FromTheServiceHost) {
    const struct {
        const char* base;
        const char* domain;
    } rows[] = {
        {"https://programs.korvale.org", "korvale.org"},
        {"https://korvale.org:8443", "korvale.org"},
        {"https://127.0.0.1:8443", "127.0.0.1"},
        {"https://a.b.example.net/", "b.example.net"},
    };
    // The variable is set anew for each row and the answer follows it, so the address must be read
    // on each call and not remembered from the first.
    for (const auto& r : rows) {
        ::setenv("KORVALE_SERVICE_PROGRAMS", r.base, 1);
        EXPECT_EQ(published_site_domain(), r.domain) << r.base;
    }
    ::unsetenv("KORVALE_SERVICE_PROGRAMS");
    // With the variable unset the built-in address applies, and the folder adds its own path to
    // the host.
    EXPECT_EQ(published_site_domain(), "korvale.org");
    EXPECT_EQ(published_folder(), "https://programs.korvale.org/programs/");
}

}  // namespace
}  // namespace korvale::catalog::published
