// The real TQSL of Debian's package, found on PATH and run through the
// bounded runner, on the paths it takes without a callsign certificate;
// and a program that is missing, cannot start or hangs.
#include <gtest/gtest.h>

#include <fstream>

#include "lotw/locations.hpp"
#include "lotw/settings.hpp"
#include "lotw/upload.hpp"
#include "support/book.hpp"
#include "support/display.hpp"
#include "support/error_of.hpp"

namespace korvale::lotw {
namespace {

namespace fs = std::filesystem;
using testing_support::error_of;
using testing_support::ScopedEnv;

// The name carries an XML entity, so a reader that does not decode &amp; could not return "Home &
// Away" or pass TQSL a name it knows.
const std::string kStations = R"(<?xml version="1.0" encoding="UTF-8"?>
<StationDataFile>
  <StationData name="Home &amp; Away">
    <CALL>N0ABC</CALL>
    <DXCC>291</DXCC>
    <GRIDSQUARE>FN20</GRIDSQUARE>
  </StationData>
</StationDataFile>
)";

// Runs the installed program against a station file of the test's own. The environment members are
// set when the fixture is constructed, before SetUp, so TQSL's temporary files and home folder
// stay inside the test's folder.
class RealTqsl : public testing::LotwBook {
protected:
    void SetUp() override {
        LotwBook::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so without a display TQSL is
        // not started at all.
        ASSERT_TRUE(display_.ready());
        station_data(kStations);
        // Clears the placeholder path that LotwBook::SetUp stored; otherwise the send would run
        // that script instead of the real program.
        set_tqsl(s(), "");  // found where Debian puts it
    }
    // The limit is generous because a real program starts here, while the hanging case below uses
    // 300 milliseconds.
    std::vector<LotwSendRow> send(const std::string& call, const std::string& location) {
        return lotw_send(
            s(), tqsl_service(std::chrono::seconds(120)), {{call, location}}, "2024-06-09",
            [](std::string_view, std::size_t, std::size_t) {}, std::nullopt);
    }
    testing::VirtualDisplay display_;
    ScopedEnv tmp_{"TMPDIR", dir_.path().string()};
    ScopedEnv home_{"HOME", dir_.path().string()};
};

TEST_F(RealTqsl, IsFoundAndItsLocationsRead) {
    ScopedEnv path("PATH", "/usr/local/bin:/usr/bin:/bin");
    const auto program = find_tqsl("");
    ASSERT_TRUE(program.has_value());
    EXPECT_EQ(program->filename(), "tqsl");
    // The station file has one StationData entry, so exactly one location comes back, with its
    // callsign.
    EXPECT_EQ(read_tqsl_station_data(), (std::vector<StationLocation>{{"Home & Away", "N0ABC"}}));
}

TEST_F(RealTqsl, WithoutACertificateNothingIsMarked) {
    const Uuid unknown = contact("Q1ABC");
    const Uuid uncertified = contact("N0ABC");

    // A location TQSL does not have: its command error, with its reason.
    EXPECT_EQ(send("Q1ABC", "Nowhere"),
              (std::vector<LotwSendRow>{{"Q1ABC", "Nowhere", 0, false,
                                         "TQSL nie zrozumiał polecenia — sprawdź nazwę lokalizacji stacji (The "
                                         "selected station location could not be found)"}}));
    // A known location without a certificate: TQSL exits as if it had left
    // contacts out as duplicates; none is marked.
    const auto rows = send("N0ABC", "Home & Away");
    // The exact wording belongs to TQSL, so the test looks for a fragment of the reason instead of
    // comparing the whole row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].sent, 0u);
    ASSERT_TRUE(rows[0].error.has_value());
    EXPECT_NE(rows[0].error->find("no valid callsign certificates"), std::string::npos) << *rows[0].error;

    // Neither kind of failure may leave a mark: a contact marked by mistake would drop out of the
    // waiting ones and not be sent again.
    EXPECT_EQ(field(unknown, "LOTW_QSL_SENT"), "-");
    EXPECT_EQ(field(uncertified, "LOTW_QSL_SENT"), "-");
    EXPECT_EQ(lotw_waiting_contacts(s(), std::nullopt).size(), 2u);
    // TMPDIR is this folder, so an upload file that outlived its run would show up here.
    for (const auto& e : fs::directory_iterator(dir_.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with("korvale-lotw-")) << e.path();
}

TEST_F(RealTqsl, ABadFileIsRefusedWithTqslsReason) {
    const auto program = find_tqsl("");
    ASSERT_TRUE(program.has_value());
    const fs::path bad = dir_.path() / "bad.adi";
    // The field announces 99 characters but two follow, so the record cannot be read as ADIF.
    std::ofstream(bad) << "<CALL:99>N0";
    const LotwUploadOutcome out = tqsl_service(std::chrono::seconds(120)).tqsl_upload(*program, "Home & Away", bad);
    EXPECT_NE(out.exit_code, 0);
    EXPECT_NE(out.standard_error.find("Final Status"), std::string::npos) << out.standard_error;
    // The real output goes through the same judgement as in a send, with one contact as the
    // expected count.
    const TqslVerdict verdict = judge_tqsl_outcome(out, 1);
    EXPECT_FALSE(verdict.marked);
    EXPECT_TRUE(verdict.error.has_value());
}

// Covers three ways for a run to fail before there is an exit code to judge: the time limit, a
// file that cannot be executed and a path that does not exist. Each one throws instead of
// returning an outcome.
TEST(TqslRun, AProgramThatCannotRunOrHangsFailsTheRequest) {
    store::testing::TempFolder dir;
    const fs::path hangs = dir.path() / "hangs";
    // exec replaces the shell with sleep, so ending the started process ends the sleep too and no
    // child is left behind.
    std::ofstream(hangs) << "#!/bin/sh\nexec sleep 30\n";
    fs::permissions(hangs, fs::perms::owner_all);
    const fs::path plain = dir.path() / "plain";
    std::ofstream(plain) << "not a program\n";
    // Far below the script's 30 seconds, so the limit is certain to strike first.
    const TqslService service = tqsl_service(std::chrono::milliseconds(300));
    // This file is never created; the failures come from the program and not from its input.
    const fs::path file = dir.path() / "f.adi";
    EXPECT_EQ(error_of([&] { service.tqsl_upload(hangs, "Home", file); }),
              "Nie można uruchomić TQSL: Program zewnętrzny przekroczył limit czasu.");
    EXPECT_TRUE(error_of([&] {
                    service.tqsl_upload(plain, "Home", file);
                }).starts_with("Nie można uruchomić TQSL: cannot start external program"));
    EXPECT_TRUE(error_of([&] {
                    service.tqsl_upload(dir.path() / "missing", "Home", file);
                }).starts_with("Nie można uruchomić TQSL: cannot start external program"));
}

}  // namespace
}  // namespace korvale::lotw
