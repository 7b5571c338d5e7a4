// The catalog and program requests through the request entry: their
// replies, and change notices for the changing kinds only.
#include <gtest/gtest.h>

#include <string>

#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "json/json.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using testing_support::error_of;

using ProgramArms = testing::SessionTest;

TEST_F(ProgramArms, CatalogsAndProgramsAnswerAndNotify) {
    EXPECT_EQ(json::to_compact(run_request(session(), Catalogs{})), "[]");
    // Counts from here on are running totals for the session, so each later check depends on all
    // the requests before it.
    EXPECT_EQ(changes(), 1);  // may convert the older list
    const std::string text =
        "format: zudererodi/1\nid: pga\nname: Gminy\nprogram: PGA\nversion: 2\nentries:\n  - code: SP-1\n";
    EXPECT_EQ(json::to_compact(run_request(session(), InstallCatalog{text})),
              R"({"entries":1,"name":"Gminy","program":"PGA"})");
    EXPECT_EQ(changes(), 2);
    const std::string listed = json::to_compact(run_request(session(), Catalogs{}));
    // Only the tail of the entry is matched: the fields before "program" stay free, while the
    // closing brace pins "version" as the last key.
    EXPECT_NE(listed.find(R"("program":"PGA","retired":0,"sample":"SP-1","source":"","version":2})"), std::string::npos)
        << listed;

    EXPECT_EQ(json::to_compact(run_request(session(), Programs{})), "[]");
    // The source text names no publisher; the reply adds one with its public key. The reply's
    // "text" is the form that preview and install take below.
    const json::Value signed_reply =
        run_request(session(), SignProgram{"format: darered/2\nid: x\nname: X\nversion: 1\nrole: hunter\n"
                                           "scoring:\n  points: 1\nrequirements:\n  minimum_score: 1\n"});
    EXPECT_TRUE(signed_reply.find("publisher")->find("public"));
    // The third notice is from the second Catalogs request, whose reply was kept in listed.
    // Programs and SignProgram added nothing to the count.
    EXPECT_EQ(changes(), 3);  // read-only kinds send none

    const json::Value preview = run_request(session(), PreviewProgram{signed_reply.find("text")->as_string(), ""});
    EXPECT_EQ(preview.find("target")->as_u64(), 1u);
    // A preview stores nothing: the program list is still empty, and the notice count below stays
    // at 3.
    EXPECT_EQ(run_request(session(), Programs{}).size(), 0u);
    EXPECT_EQ(changes(), 3);

    // The callsign goes in as "sp5abc" and comes back in upper case. A new installation starts
    // inactive, so turning it on takes a request of its own.
    const json::Value installed =
        run_request(session(), InstallProgram{signed_reply.find("text")->as_string(), "sp5abc"});
    EXPECT_EQ(installed.find("station_callsign")->as_string(), "SP5ABC");
    EXPECT_FALSE(installed.find("active")->as_bool());
    // Digest and callsign together name the installation in the two requests that follow.
    const std::string digest = installed.find("digest")->as_string();
    EXPECT_TRUE(run_request(session(), SetProgramActive{digest, "SP5ABC", true}).find("active")->as_bool());
    EXPECT_EQ(run_request(session(), Programs{}).items().at(0).find("active")->as_bool(), true);
    EXPECT_FALSE(run_request(session(), RemoveProgram{digest, "SP5ABC"}).is_null());
    EXPECT_EQ(run_request(session(), Programs{}).size(), 0u);

    run_request(session(), RemoveCatalog{"pga"});
    EXPECT_EQ(json::to_compact(run_request(session(), Catalogs{})), "[]");
    // The count is taken afresh, since the steps above sent notices that were not counted. The
    // refused removal still adds exactly one, so a notice does not prove that anything changed.
    const int before = changes();
    EXPECT_EQ(error_of([&] { run_request(session(), RemoveCatalog{"pga"}); }), "nie ma katalogu dla tego programu");
    EXPECT_EQ(changes(), before + 1);
}

TEST_F(ProgramArms, PreviewReadsTheFileFirst) {
    // An empty text is 0 bytes, just under the lower limit, so it is refused by size; the failed
    // preview sends no notice either.
    EXPECT_EQ(error_of([&] {
                  run_request(session(), PreviewProgram{"", ""});
              }),
              "a program file must be from 1 B to 64 KiB");
    EXPECT_EQ(changes(), 0);
}

}  // namespace
}  // namespace korvale::dispatch
