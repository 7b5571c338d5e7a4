// The published folder's requests against a fake download site: the index
// with what is installed beside it, and installs by name through the same
// checks as local files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "catalog/installed.hpp"
#include "composition/support/session_fixture.hpp"
#include "crypto/keys.hpp"
#include "handlers/fetcher_slot.hpp"
#include "handlers/logbook_state.hpp"
#include "handlers/programs/catalogs.hpp"
#include "handlers/programs/library.hpp"
#include "http/web_fetch.hpp"
#include "json/json.hpp"
#include "programs/program.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/rule_pack_yaml.hpp"
#include "rules/signatures.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"
#include "support/fake_https.hpp"

namespace korvale::handlers {
namespace {

using testing_support::error_of;
using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

// Exercises the requests that list and install published programs and catalogs, with a fake HTTPS
// site in place of the download service. Two builders make small program and catalog texts; the
// fixture points the service at the fake site, gives the session a fetcher that trusts its
// authority, and serves an index. Tests add routes for the files they install, call a handler and
// compare the reply, the error text or the requests the site recorded. The address and the fetcher
// must both be in place before the first request.
std::string signed_program(std::string_view id, unsigned version, const std::string& secret) {
    const std::string text = "format: darered/2\nid: " + std::string(id) +
                             "\nname: N\nversion: " + std::to_string(version) +
                             "\nrole: hunter\nscoring:\n  points: 1\n  unique_by: [dxcc]\nrequirements:\n"
                             "  minimum_score: 1\n";
    // The parsed pack is signed, not the YAML text. The result is JSON with the name written as
    // "N" in quotes, which the forged case below searches for.
    return json::to_pretty(rules::sign_rule_pack(rules::parse_rule_pack_yaml(text), secret));
}

// The id and the name are the same for every program, so two files differ only in program and
// version. The three entries are what the install reply counts.
std::string catalog_file(std::string_view program, unsigned version) {
    return "format: zudererodi/1\nid: x\nname: Summits\nprogram: " + std::string(program) +
           "\nversion: " + std::to_string(version) + "\nentries:\n  - code: A-1\n  - code: A-2\n  - code: A-3\n";
}

class PublishedRequests : public testing::SessionTest {
public:
    void SetUp() override {
        SessionTest::SetUp();
        ::setenv("KORVALE_SERVICE_PROGRAMS", server_.origin().c_str(), 1);
        // The handlers fetch through this slot. The client is told to trust ca_, which issued the
        // fake site's certificate.
        session().slot<handlers::WebFetcherSlot>().set(http::web_fetcher(http::curl_client_trusting(ca_.ca_file())));
        // Some entries leave out role or size, so the reply shows what stands in for them. The
        // entry for Bad.signed.json does not reach the reply.
        server_.route("GET", "/programs/index.json",
                      Route{.body = R"({"programs":[{"file":"wpx.signed.json","id":"wpx","name":"WPX","version":6,)"
                                    R"("role":"hunter"},{"file":"Bad.signed.json","id":"b","name":"B","version":1},)"
                                    R"({"file":"new.signed.json","id":"new","name":"New","version":1}],)"
                                    R"("catalogs":[{"file":"sota.yaml","id":"s","name":"SOTA","program":"SOTA",)"
                                    R"("version":13,"size":100},{"file":"pga.yaml","id":"p","name":"PGA",)"
                                    R"("program":"PGA","version":1}]})",
                            .content_type = "application/json"});
    }
    void TearDown() override {
        ::unsetenv("KORVALE_SERVICE_PROGRAMS");
        SessionTest::TearDown();
    }
    json::Value index(bool background) {
        return json::to_value(published_programs(session(), requests::PublishedPrograms{background}));
    }

protected:
    TestAuthority ca_;
    FakeHttps server_{ca_};
    // One fresh key for each test, so versions 3 and 5 of wpx are signed by the same author.
    const std::string author_ = crypto::generate_secret_hex();
};

TEST_F(PublishedRequests, IndexWithInstalledVersions) {
    server_.route("GET", "/programs/wpx.signed.json", Route{.body = signed_program("wpx", 3, author_)});
    // wpx comes from the site at version 3 and is then installed from local text at version 5, so
    // the index must show 5 as installed beside the published 6.
    add_published_program(session(), {"wpx.signed.json"});
    {
        store::Store store = open();
        install_program(store, {signed_program("wpx", 5, author_), "SP5ABC"});
        catalog::install_catalog(store, catalog_file("SOTA", 12));
    }
    // A missing role becomes an empty string, a missing size 0, and something not installed null.
    // A catalog is matched by its program and not by its id: the installed file has the id x and
    // the index entry s, yet SOTA shows 12.
    const json::Value reply = index(false);
    // Every member of each entry, as the page reads them.
    EXPECT_EQ(json::to_compact(reply),
              R"({"catalogs":[{"file":"sota.yaml","id":"s","installed":12,"name":"SOTA","program":"SOTA","size":100,)"
              R"("version":13},{"file":"pga.yaml","id":"p","installed":null,"name":"PGA","program":"PGA","size":0,)"
              R"("version":1}],"programs":[{"contest":false,"file":"wpx.signed.json","id":"wpx","installed":5,)"
              R"("name":"WPX","role":"hunter","version":6},{"contest":false,"file":"new.signed.json","id":"new",)"
              R"("installed":null,"name":"New","role":"","version":1}]})");
    const auto& programs = reply.find("programs")->items();
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].find("installed")->as_u64(), 5u);
    EXPECT_TRUE(programs[1].find("installed")->is_null());
    const auto& catalogs = reply.find("catalogs")->items();
    ASSERT_EQ(catalogs.size(), 2u);
    EXPECT_EQ(catalogs[0].find("installed")->as_u64(), 12u);
    EXPECT_TRUE(catalogs[1].find("installed")->is_null());
}

TEST_F(PublishedRequests, BackgroundListWaitsForTheUpdateCheck) {
    // The state is loaded, changed in one field and saved whole, so its other values are kept.
    update::State off = load_update_state(session());
    off.enabled = false;
    save_update_state(session().data_folder(), off);
    // With the update check off, a background list is empty and sends no request. The same list
    // asked for directly ignores the switch and costs one request.
    EXPECT_EQ(json::to_compact(index(true)), R"({"catalogs":[],"programs":[]})");
    EXPECT_TRUE(server_.requests().empty());
    EXPECT_EQ(index(false).find("programs")->size(), 2u);
    EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(PublishedRequests, InstallsByNameGoThroughTheOrdinaryChecks) {
    server_.route("GET", "/programs/sota.yaml", Route{.body = catalog_file("SOTA", 13)});
    EXPECT_EQ(json::write_compact(json::to_value(add_published_catalog(session(), {"sota.yaml"}))),
              R"({"entries":3,"name":"Summits","program":"SOTA"})");

    // a published program whose signature does not verify installs nothing
    std::string forged = signed_program("wpx", 3, author_);
    // Three characters replace three inside the signed JSON, so it still parses but no longer
    // matches its signature. The search must succeed, since replace throws when given npos as the
    // position.
    forged.replace(forged.find("\"N\""), 3, "\"M\"");
    server_.route("GET", "/programs/wpx.signed.json", Route{.body = forged});
    EXPECT_EQ(error_of([&] { add_published_program(session(), {"wpx.signed.json"}); }),
              "Invalid signature or program definition");
    {
        store::Store store = open();
        EXPECT_TRUE(programs::load_logbook_programs(store).empty());
        // The table is counted as well, because a row that was stored but could not be loaded
        // would not show in the list above.
        store::Statement packs(store.connection, "SELECT count(*) FROM packs");
        packs.step();
        EXPECT_EQ(packs.integer(0), 0);
    }
    // Taken before the two refused names and compared after them: a name with a path in it, or
    // with .yml in place of .yaml, is turned down before anything is sent.
    const std::size_t asked = server_.requests().size();
    EXPECT_EQ(error_of([&] { add_published_program(session(), {"../wpx.signed.json"}); }),
              "this is not a program from 127.0.0.1");
    EXPECT_EQ(error_of([&] { add_published_catalog(session(), {"sota.yml"}); }),
              "this is not a catalog from 127.0.0.1");
    EXPECT_EQ(server_.requests().size(), asked);

    // 1048577 bytes, one over the 1 MiB limit on a response, so the fetch fails before the size
    // rule for programs is reached.
    server_.route("GET", "/programs/big.signed.json", Route{.body_size = 1024 * 1024 + 1});
    EXPECT_EQ(error_of([&] { add_published_program(session(), {"big.signed.json"}); }),
              "the service response exceeds 1 MiB");
    // 70000 bytes pass the limit on a response but exceed 64 KiB, which is 65536, so this time the
    // program's own rule answers.
    server_.route("GET", "/programs/long.signed.json", Route{.body_size = 70000});
    EXPECT_EQ(error_of([&] { add_published_program(session(), {"long.signed.json"}); }),
              "a program file must be from 1 B to 64 KiB");
}

}  // namespace
}  // namespace korvale::handlers
