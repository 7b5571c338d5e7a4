// Log files in and out through the request entry: ADIF and Cabrillo
// imports in the shapes other programs export, duplicates, encodings, work
// profiles, exports that read back, contest sessions, an import killed
// half way, and a dry run that leaves no trace.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "adif/tokenizer.hpp"
#include "composition/session_services.hpp"
#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/files/exports.hpp"
#include "handlers/files/import.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "model/dedup_key.hpp"
#include "model/selections.hpp"
#include "store/presets.hpp"
#include "store/sqlite.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using handlers::ImportReport;
using testing_support::error_of;

class LogFiles : public testing::SessionTest {
protected:
    std::string file(const std::string& name, const std::string& bytes) {
        const auto path = dir_.path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    static ImportAdif import(const std::string& path, bool dry_run, std::string station = "",
                             std::string encoding = "") {
        ImportAdif r;
        r.path = path;
        r.station_callsign = std::move(station);
        r.dry_run = dry_run;
        r.encoding = std::move(encoding);
        return r;
    }

    ImportReport run(const ImportAdif& r) { return handlers::import_adif(session(), r); }

    // The logbook's live contacts as a fresh read gives them.
    std::vector<model::Qso> live() {
        store::Store s = open();
        std::vector<model::Qso> out;
        for (const model::QsoView& v : logbooks::current_qso_views(s))
            if (const model::Qso* q = model::current_qso(v)) out.push_back(*q);
        return out;
    }

    Uuid trash(const model::Qso& q) {
        store::Store s = open();
        const Uuid id = new_uuid_v4();
        logbooks::write_qso_change(s, id, model::put_change(q), {});
        logbooks::write_qso_change(s, id, model::delete_change(), model::heads_of(logbooks::load_qso_view(s, id)));
        return id;
    }
};

constexpr std::string_view kRecordA =
    "<CALL:6>DL1ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M<MODE:2>CW<STATION_CALLSIGN:6>SP3XYZ";
constexpr std::string_view kRecordB =
    "<CALL:5>OK1AA<QSO_DATE:8>20240501<TIME_ON:6>130000<BAND:3>40m<MODE:3>SSB<STATION_CALLSIGN:6>SP3XYZ";

struct Shape {
    std::string_view label;
    std::string text;
    std::string station;  // the request's owner callsign
    std::uint64_t added;
    std::uint64_t skipped;
    std::uint64_t unowned;
};

// Each file imports on its own logbook: the dry run and the import agree,
// the contacts land, and a second dry run finds only duplicates.
TEST_F(LogFiles, FilesInTheShapesOfRealExportsImportAndASecondImportFindsOnlyDuplicates) {
    const std::string a(kRecordA), b(kRecordB);
    const std::vector<Shape> shapes = {
        {"header text, CR LF",
         "Log of SP3XYZ, exported for the club\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:6>HamLog\r\n"
         "<EOH>\r\n\r\n" +
             a + "<EOR>\r\n" + b + "<EOR>\r\n",
         "", 2, 0, 0},
        {"lower-case typed tags, no header",
         "<call:5:s>DL1AB <qso_date:8:d>20240501 <time_on:6:t>120000 <band:3:e>40m <mode:3>SSB <freq:5:n>7.100 "
         "<station_callsign:6>sp3xyz <eor>\n<Call:4>OK1A <Qso_Date:8:D>20240501 <Time_On:4>1201 <Band:3>40M "
         "<Mode:3>SSB <Operator:6>SP3XYZ <Eor>\n",
         "", 2, 0, 0},
        {"no final EOR", "<EOH>\n" + a + "<EOR>\n" + b + "\n", "", 2, 0, 0},
        {"byte-order mark", "\xEF\xBB\xBF" + a + "<EOR>", "", 1, 0, 0},
        {"the same contact twice", a + "<EOR>" + a + "<FREQ:6>14.025<RST_SENT:3>599<EOR>", "", 1, 0, 0},
        {"no owner named, none given",
         "<CALL:5>DL1AB<QSO_DATE:8>20240501<TIME_ON:4>1200<BAND:3>20m<MODE:2>CW<EOR>"
         "<CALL:4>OK1A<QSO_DATE:8>20240501<TIME_ON:4>1201<BAND:3>20m<MODE:2>CW<EOR>",
         "", 0, 2, 2},
        {"no owner named, one given", "<CALL:5>DL1AB<QSO_DATE:8>20240501<TIME_ON:4>1200<BAND:3>20m<MODE:2>CW<EOR>",
         "SP3XYZ", 1, 0, 0},
        {"a record that cannot be a contact",
         a + "<EOR><CALL:4>OK1A<QSO_DATE:10>2024-05-01<TIME_ON:4>1201<STATION_CALLSIGN:6>SP3XYZ<EOR>", "", 1, 1, 0},
        {"Cabrillo log",
         "start-of-log: 3.0\r\nCONTEST: TEST-CW\r\nCALLSIGN: SP3XYZ\r\n"
         "QSO: 14025 CW 2024-11-30 0000 SP3XYZ 599 15 DL1AB 599 14\r\n"
         "QSO:  7012 CW 2024-11-30 0001 SP3XYZ 599 15 OK1A 599 15\r\nEND-OF-LOG:\r\n",
         "", 2, 0, 0},
    };
    int n = 0;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::string(shape.label));
        const std::string name = "book" + std::to_string(n++);
        logbooks::init_store(dir_.path() / name, "shack", true, identities_.store);
        session_ = std::make_shared<composition::HandledSession>(dir_.path() / name, identities_.store);
        const std::string path = file(name + ".adi", shape.text);

        const ImportReport dry = run(import(path, true, shape.station));
        EXPECT_EQ(dry.added, shape.added);
        EXPECT_EQ(dry.skipped.size(), shape.skipped);
        EXPECT_EQ(dry.unowned, shape.unowned);
        EXPECT_TRUE(live().empty());

        const ImportReport done = run(import(path, false, shape.station));
        EXPECT_EQ(done.added, dry.added);
        EXPECT_EQ(done.duplicates, dry.duplicates);
        EXPECT_EQ(done.skipped, dry.skipped);
        EXPECT_FALSE(done.dry_run);
        EXPECT_EQ(live().size(), shape.added);

        const ImportReport again = run(import(path, true, shape.station));
        EXPECT_EQ(again.added, 0u);
        EXPECT_EQ(again.duplicates, dry.added + dry.duplicates);
        EXPECT_EQ(run(import(path, false, shape.station)).added, 0u);
        EXPECT_EQ(live().size(), shape.added);
    }
}

TEST_F(LogFiles, WhatTheRecordsSayReachesTheLogAndTheReportNamesTheStationsAndSkippedRecords) {
    const std::string path =
        file("log.adi",
             "<call:5:s>DL1AB <qso_date:8:d>20240501 <time_on:6:t>120000 <band:3:e>40m <mode:3>SSB "
             "<freq:5:n>7.100 <station_callsign:6>sp3xyz <eor>\n" +
                 std::string(kRecordA) + "<EOR>\n" + std::string(kRecordB) +
                 "<STATION_CALLSIGN:5>SP3ZZ<EOR>\n"
                 "<CALL:4>OK1A<QSO_DATE:10>2024-05-01<TIME_ON:4>1201<EOR>\n");
    const ImportReport report = run(import(path, false));
    using Stations = std::vector<std::pair<std::string, std::uint64_t>>;
    EXPECT_EQ(report.stations, (Stations{{"SP3XYZ", 2}, {"SP3ZZ", 1}}));
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0], (adif::SkippedRecord{4, "OK1A", "QSO_DATE must be YYYYMMDD, got 2024-05-01"}));
    EXPECT_EQ(report.room, 2'000'000u);

    std::vector<model::Qso> contacts = live();
    ASSERT_EQ(contacts.size(), 3u);
    const auto dl1ab = std::find_if(contacts.begin(), contacts.end(), [](const auto& q) { return q.call == "DL1AB"; });
    ASSERT_NE(dl1ab, contacts.end());
    EXPECT_EQ(dl1ab->station_callsign, "SP3XYZ");
    EXPECT_EQ(dl1ab->start_utc, "2024-05-01T12:00:00Z");
    EXPECT_EQ(dl1ab->frequency_hz, 7'100'000u);
    EXPECT_EQ(dl1ab->fields.at("DXCC"), "230");  // country fields filled from the call
    EXPECT_LT(run(import(path, true)).room, 2'000'000u);
}

TEST_F(LogFiles, ContactsInTheTrashAreDuplicatesAndTheImportReportsItsProgress) {
    std::vector<std::string> stages;
    session().install_progress_callback([&](const json::Value& v) { stages.push_back(v.find("stage")->as_string()); });
    const std::string path = file(
        "log.adi", std::string(kRecordA) + "<EOR>" + std::string(kRecordA) + "<EOR>" + std::string(kRecordB) + "<EOR>");
    adif::AdifRead b = adif::parse_adif_text(std::string(kRecordB) + "<EOR>", "");
    ASSERT_EQ(b.contacts.size(), 1u);
    b.contacts[0].comment = "worked before, then trashed";
    trash(b.contacts[0]);
    const ImportReport report = run(import(path, false));
    EXPECT_EQ(report.added, 1u);
    EXPECT_EQ(report.duplicates, 2u);
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0].call, "DL1ABC");
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), "sign");
}

// A band is one band however a file writes it, white space around it
// included: against the log, and within the file, where its first
// spelling is the one stored.
TEST_F(LogFiles, ABandWithWhiteSpaceOrCapitalsIsTheSameContactAgain) {
    const auto record = [](std::string_view call, std::string_view band) {
        return "<CALL:" + std::to_string(call.size()) + ">" + std::string(call) +
               "<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:" + std::to_string(band.size()) + ">" + std::string(band) +
               "<MODE:2>CW<STATION_CALLSIGN:6>SP3XYZ<EOR>\n";
    };
    ASSERT_EQ(run(import(file("log.adi", record("DL1ABC", "20m")), false)).added, 1u);
    for (const std::string_view band : {"20m ", " 20m", "20M", "\t20M\xC2\xA0"}) {
        const std::string path = file("again.adi", record("DL1ABC", band));
        for (const bool dry_run : {true, false}) {
            const ImportReport again = run(import(path, dry_run));
            EXPECT_EQ(again.added, 0u) << band;
            EXPECT_EQ(again.duplicates, 1u) << band;
        }
    }

    const ImportReport spellings = run(import(
        file("spellings.adi", record("OK1AA", "20m ") + record("OK1AA", " 20m") + record("OK1AA", "20M")), false));
    EXPECT_EQ(spellings.added, 1u);
    EXPECT_EQ(spellings.duplicates, 2u);
    std::vector<std::string> bands;
    for (const model::Qso& q : live()) bands.push_back(q.call + " " + q.band);
    std::sort(bands.begin(), bands.end());
    EXPECT_EQ(bands, (std::vector<std::string>{"DL1ABC 20m", "OK1AA 20m "}));
}

// The trash the import weighs its records against is the session's record
// of the log, not every view read again: without its trashed contact, the
// record is new.
TEST_F(LogFiles, TheTrashedContactsAreTheSessionsRecords) {
    const std::string path = file("log.adi", std::string(kRecordB) + "<EOR>");
    trash(adif::parse_adif_text(std::string(kRecordB) + "<EOR>", "").contacts.at(0));
    EXPECT_EQ(run(import(path, true)).duplicates, 1u);
    const auto whole = publish_record_without_contacts();
    EXPECT_EQ(run(import(path, true)).duplicates, 0u);
    session().slot<contact_cache::ContactCacheSlot>().publish(whole);
    EXPECT_EQ(run(import(path, true)).duplicates, 1u);
}

// Windows-1250 bytes: "Łódź" is A3 F3 64 9F.
const std::string kWindows1250 =
    "<CALL:6>SP9ABC<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M<MODE:3>SSB<STATION_CALLSIGN:6>SP3XYZ"
    "<QTH:4>\xA3\xF3\x64\x9F<COMMENT:12>Zielona G\xF3ra<EOR>";

TEST_F(LogFiles, AFileInANationalCodePageAsksForItsEncodingAndImportsWithIt) {
    const std::string path = file("cp1250.adi", kWindows1250);
    const json::Value asked = run_request(session(), import(path, true));
    EXPECT_EQ(json::write_compact(asked), R"({"added":0,"completed":0,"dry_run":true,"duplicates":0,)"
                                          R"("needs_encoding":true,"path":")" +
                                              path + R"(","room":0,"skipped":[],"unowned":0})");
    EXPECT_EQ(error_of([&] { run(import(path, false)); }),
              path +
                  " is not UTF-8 text; it was probably written in a national code page such as Windows-1250, "
                  "and guessing which one would quietly rewrite callsigns and notes. Re-export it as UTF-8 or "
                  "name its encoding.");
    EXPECT_EQ(error_of([&] { run(import(path, true, "", "utf8")); }), "unsupported encoding utf8");
    EXPECT_TRUE(live().empty());

    const ImportReport dry = run(import(path, true, "", "windows-1250"));
    EXPECT_FALSE(dry.needs_encoding);
    EXPECT_EQ(dry.added, 1u);
    EXPECT_EQ(dry.samples, (std::vector<std::string>{"Zielona Góra", "Łódź"}));
    EXPECT_EQ(run(import(path, false, "", "windows-1250")).added, 1u);
    ASSERT_EQ(live().size(), 1u);
    EXPECT_EQ(live()[0].fields.at("QTH"), "Łódź");
    EXPECT_EQ(live()[0].comment, "Zielona Góra");
}

TEST_F(LogFiles, TheReportsJsonLeavesOutWhatIsEmptyAndListsStationsAsPairs) {
    const std::string path = file("log.adi", std::string(kRecordA) + "<EOR>");
    EXPECT_EQ(json::write_compact(run_request(session(), import(path, true))),
              R"({"added":1,"completed":0,"dry_run":true,"duplicates":0,"path":")" + path +
                  R"(","room":2000000,"skipped":[],"stations":[["SP3XYZ",1]],"unowned":0})");
}

// What other programs write and a strict reading would refuse or drop: end times
// without their date, padded callsigns, fields under names ADIF does not
// allow. The contacts come in whole, and the reply says what was mended.
TEST_F(LogFiles, MendedRecordsComeInAndTheReplySaysWhatWasMended) {
    const std::string path =
        file("sdr.adi",
             "SDR program log\n<EOH>\n"
             "<CALL:6>DL1AB <QSO_DATE:8>20240501<TIME_ON:6>235800<TIME_OFF:6>000200<BAND:3>20m<MODE:3>FT8"
             "<STATION_CALLSIGN:6>SP3XYZ<APP_SDR.SNR:3>-12<EOR>\n"
             "<CALL:5>OK1AB<QSO_DATE:8>20240502<TIME_ON:4>0010<BAND:3>20m<MODE:3>FT8"
             "<STATION_CALLSIGN:6>SP3XYZ<OPERATOR:8>SP3XYZ  <APP_SDR.SNR:2>-3<EOR>\n");
    const json::Value dry = run_request(session(), import(path, true));
    EXPECT_EQ(json::write_compact(dry),
              R"({"added":2,"completed":0,"dry_run":true,"duplicates":0,"ends_dated":1,)"
              R"("left_out":{"count":2,"examples":[{"field":"APP_SDR.SNR","record":1},)"
              R"({"field":"APP_SDR.SNR","record":2}]},"path":")" +
                  path +
                  R"(","room":2000000,"skipped":[],"stations":[["SP3XYZ",2]],)"
                  R"("trimmed":{"count":2,"examples":[{"field":"CALL","record":1},{"field":"OPERATOR","record":2}]},)"
                  R"("unowned":0})");
    ASSERT_EQ(run(import(path, false)).added, 2u);
    std::vector<model::Qso> contacts = live();
    std::sort(contacts.begin(), contacts.end(), [](const auto& a, const auto& b) { return a.call < b.call; });
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0].end_utc, "2024-05-02T00:02:00Z");
    EXPECT_FALSE(contacts[0].fields.contains("APP_SDR.SNR"));
    EXPECT_EQ(contacts[1].operator_, "SP3XYZ");
}

// A comment with a "<" after an emoji comes in whole, whether the file
// counts its length in bytes, in UTF-16 units or in characters, and
// whatever follows it: a count that stops right before the "<" does not
// end the comment there, as no field begins at it.
TEST_F(LogFiles, ACommentWithALessThanSignComesInWhateverItsLengthCounts) {
    struct Counted {
        std::string_view comment;
        std::size_t bytes, units, characters;
    };
    std::string text = "Exported by a logger\n<EOH>\n";
    std::map<std::string, std::string> expected;  // comment by call
    for (const Counted& c : {Counted{"😀<", 5, 3, 2}, Counted{"tnx 😀😀 <3", 15, 11, 9}})
        for (const std::size_t n : {c.bytes, c.units, c.characters})
            for (const std::string_view after : {"<EOR>\n", " <NAME:3>Bob <EOR>\n"}) {
                const std::string call = "DL" + std::to_string(expected.size()) + "AB";
                text += "<CALL:" + std::to_string(call.size()) + ">" + call +
                        "<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M<MODE:2>CW<STATION_CALLSIGN:6>SP3XYZ"
                        "<COMMENT:" +
                        std::to_string(n) + ">" + std::string(c.comment) + std::string(after);
                expected[call] = c.comment;
            }
    const ImportReport report = run(import(file("emoji.adi", text), false));
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(report.added, expected.size());
    std::map<std::string, std::string> stored;
    for (const model::Qso& q : live()) stored[q.call] = q.comment;
    EXPECT_EQ(stored, expected);
}

// The file's own texts come back in the report cut short, their length
// stated, however long the file made them.
TEST_F(LogFiles, LongTextsOfSkippedRecordsAreCutForTheReply) {
    const std::string huge(2'000'000, 'A');
    const std::string name(300, 'X');
    const std::string path =
        file("long.adi", "<CALL:" + std::to_string(huge.size()) + ">" + huge +
                             "<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M<MODE:2>CW<STATION_CALLSIGN:6>SP3XYZ<EOR>\n"
                             "<CALL:5>OK1AA<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20M<MODE:2>CW"
                             "<STATION_CALLSIGN:6>SP3XYZ<FREQ:" +
                             std::to_string(huge.size()) + ">" + huge + "<EOR>\n" + std::string(kRecordA) + "<" + name +
                             ":1>x<EOR>\n" + std::string(kRecordB) + "<EOR>\n");
    const ImportReport report = run(import(path, true));
    const std::string cut = std::string(100, 'A') + "… (2000000 characters)";
    ASSERT_EQ(report.skipped.size(), 2u);
    EXPECT_EQ(report.skipped[0].call, cut);
    EXPECT_EQ(report.skipped[1].call, "OK1AA");
    EXPECT_EQ(report.skipped[1].reason,
              ("frequency is not a number: " + huge).substr(0, 100) + "… (2000027 characters)");
    ASSERT_EQ(report.left_out.examples.size(), 1u);
    EXPECT_EQ(report.left_out.examples[0].field, std::string(100, 'X') + "… (300 characters)");
    EXPECT_EQ(report.added, 2u);
    EXPECT_LT(json::write_compact(run_request(session(), import(path, true))).size(), 2'000u);

    // The cut counts characters and never splits one; a text of the limit
    // stays whole.
    std::string letters, hundred;
    for (int i = 0; i < 150; ++i) letters += "Ł";
    for (int i = 0; i < 100; ++i) hundred += "Ł";
    const ImportReport national =
        run(import(file("national.adi", "<CALL:300>" + letters + "<EOR>\n<CALL:200>" + hundred + "<EOR>\n"), true));
    ASSERT_EQ(national.skipped.size(), 2u);
    EXPECT_EQ(national.skipped[0].call, hundred + "… (150 characters)");
    EXPECT_EQ(national.skipped[1].call, hundred);
}

// A file that cannot be read names its cause whole, with where it stands;
// a file without records reads as nothing to import.
TEST_F(LogFiles, FileLevelFaultsAndEmptyFiles) {
    const std::string damaged =
        file("damaged.adi", std::string(kRecordA) + "<EOR>\n" + std::string(kRecordB) + "<OPERATOR:9>SP3XYZ<EOR>\n");
    EXPECT_EQ(error_of([&] { run(import(damaged, true)); }),
              "cannot read the value of field OPERATOR: its declared length of 9 does not reach the next field, read "
              "either as bytes or as characters (record 2, line 2, column " +
                  std::to_string(kRecordB.size() + 1) + ")");
    const std::string picture = file("photo.adi", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF", 17));
    EXPECT_EQ(error_of([&] { run(import(picture, true)); }),
              picture + " is not a text file: it holds zero bytes, as pictures, archives and UTF-16 texts do");

    for (const char* text : {"", "Exported by a logger\n<ADIF_VER:5>3.1.4<EOH>\n"}) {
        const ImportReport empty = run(import(file("empty.adi", text), true));
        EXPECT_EQ(empty.added + empty.duplicates + empty.skipped.size(), 0u) << text;
        EXPECT_FALSE(empty.needs_encoding);
    }
}

// A CQ-WW log from a contest logger keeps the received serial and zone in
// SRX and CQZ, without SRX_STRING: the Cabrillo lines carry them.
TEST_F(LogFiles, TheCabrilloLogCarriesTheReceivedExchangeOfSrxAndCqz) {
    const std::string path =
        file("cqww.adi",
             "<call:5>DL1AB <qso_date:8>20241026 <time_on:6>120005 <band:3>20M <mode:2>CW <freq:6>14.025 "
             "<rst_sent:3>599 <rst_rcvd:3>599 <stx:1>1 <srx:1>7 <cqz:2>14 <contest_id:8>CQ-WW-CW "
             "<station_callsign:6>SP5ABC <eor>\n"
             "<call:5>K1ABC <qso_date:8>20241026 <time_on:6>120105 <band:3>20M <mode:2>CW <freq:6>14.031 "
             "<rst_sent:3>599 <rst_rcvd:3>599 <stx:1>2 <srx:2>31 <cqz:2>05 <contest_id:8>CQ-WW-CW "
             "<station_callsign:6>SP5ABC <eor>\n");
    ASSERT_EQ(run(import(path, false)).added, 2u);
    Cabrillo request;
    request.contest = "CQ-WW-CW";
    request.start = "2024-10-26T12:00:05Z";
    request.options.cq_zone = request.options.spaced = true;
    json::Value reply = run_request(session(), request);
    EXPECT_EQ(reply.find("unanswered")->as_u64(), 0u);
    std::string log = reply.find("text")->as_string();
    EXPECT_NE(log.find("QSO: 14025 CW 2024-10-26 1200 SP5ABC        599 15         DL1AB         599 14\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" K1ABC         599 05\r\n"), std::string::npos) << log;
    request.options.cq_zone = false;
    request.options.number = true;
    log = run_request(session(), request).find("text")->as_string();
    EXPECT_NE(log.find(" DL1AB         599 7\r\n"), std::string::npos) << log;
}

TEST_F(LogFiles, AWorkProfileCompletesTheNewContactsAndMarksThemWithItsName) {
    Uuid profile;
    {
        store::Store s = open();
        model::Operating operating;
        operating.station_callsign = "SP3XYZ";
        operating.my_name = "Jan";
        profile = store::save_preset(s, std::nullopt, "Field day", operating);
    }
    const std::string path = file("log.adi", std::string(kRecordA) + "<MY_NAME:3>Ewa<EOR>" + std::string(kRecordB) +
                                                 "<EOR>" + std::string(kRecordB) + "<EOR>");
    ImportAdif request = import(path, false);
    request.activity = new_uuid_v4();
    EXPECT_EQ(error_of([&] { run(request); }), "there is no such work profile");
    EXPECT_TRUE(live().empty());

    request.activity = profile;
    const ImportReport report = run(request);
    EXPECT_EQ(report.added, 2u);
    EXPECT_EQ(report.duplicates, 1u);
    EXPECT_EQ(report.completed, 1u);
    for (const model::Qso& q : live()) {
        EXPECT_EQ(q.fields.at("APP_KORVALE_ACTIVITY_ID"), profile.to_string()) << q.call;
        EXPECT_EQ(q.fields.at("APP_KORVALE_ACTIVITY_NAME"), "Field day") << q.call;
        EXPECT_EQ(q.fields.at("MY_NAME"), q.call == "DL1ABC" ? "Ewa" : "Jan");
    }
}

TEST_F(LogFiles, AnExportReadsBackAsTheSameContactsOldestFirst) {
    const std::string source =
        file("log.adi", std::string(kRecordB) + "<COMMENT:9>Łódź 5/9<EOR>" + std::string(kRecordA) +
                            "<FREQ:6>14.025<GRIDSQUARE:6>jo91ab<SIG:4>POTA<SIG_INFO:7>SP-0001<EOR>");
    ASSERT_EQ(run(import(source, false)).added, 2u);
    const std::string out = (dir_.path() / "out.adi").string();
    ExportAdif request;
    request.path = out;
    const json::Value reply = run_request(session(), request);
    EXPECT_EQ(json::write_compact(reply), R"({"added":2,"completed":0,"dry_run":false,"duplicates":0,"path":")" + out +
                                              R"(","room":0,"skipped":[],"unowned":0})");

    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str().starts_with("ADIF export from Korvale\n<ADIF_VER:5>3.1.5")) << text.str();
    const adif::AdifRead back = adif::parse_adif_text(text.str(), "");
    EXPECT_TRUE(back.skipped.empty());
    std::vector<model::Qso> stored = live();
    std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.start_utc < b.start_utc; });
    EXPECT_EQ(back.contacts, stored);
    // Importing the export again finds nothing new.
    EXPECT_EQ(run(import(out, true)).duplicates, 2u);
}

TEST_F(LogFiles, AnExportChoosesByIdsOrByFilterAndNeverFromTheTrash) {
    const std::string source = file("log.adi", std::string(kRecordA) + "<EOR>" + std::string(kRecordB) + "<EOR>");
    ASSERT_EQ(run(import(source, false)).added, 2u);
    adif::AdifRead gone = adif::parse_adif_text(
        "<CALL:4>G4AA<QSO_DATE:8>20240502<TIME_ON:4>1200<BAND:3>20m<MODE:2>CW<STATION_CALLSIGN:6>SP3XYZ<EOR>", "");
    const Uuid trashed = trash(gone.contacts.at(0));

    ExportAdif request;
    request.path = (dir_.path() / "out.adi").string();
    request.ids = {trashed};
    EXPECT_EQ(error_of([&] { handlers::export_adif(session(), request); }), "No contacts to export.");
    EXPECT_FALSE(std::filesystem::exists(request.path));

    request.ids = {};
    request.filter.modes = {"ssb"};
    EXPECT_EQ(handlers::export_adif(session(), request).added, 1u);
    request.filter = {};
    EXPECT_EQ(handlers::export_adif(session(), request).added, 2u);

    request.path = (dir_.path() / "no such folder" / "out.adi").string();
    const std::string error = error_of([&] { handlers::export_adif(session(), request); });
    EXPECT_TRUE(error.starts_with("cannot save the file " + request.path)) << error;
}

TEST(AdifFileName, TheLogbookNameMadeSafeWithTheDateAndCount) {
    const UtcTime may_first{1'714'564'800, 0};  // 2024-05-01T12:00:00Z
    struct Case {
        std::string_view name;
        std::optional<std::uint64_t> count;
        std::string_view file;
    };
    const Case cases[] = {
        {"Main log / 2024", 12, "Main_log___2024_2024-05-01_12-QSO.adi"},
        {"!!!", std::nullopt, "korvale_2024-05-01.adi"},
        {"", 0, "korvale_2024-05-01_0-QSO.adi"},
        {"_Łódź-2_", std::nullopt, "Łódź-2_2024-05-01.adi"},
        {"SP9ABC/P", 1, "SP9ABC_P_2024-05-01_1-QSO.adi"},
    };
    for (const Case& c : cases) EXPECT_EQ(handlers::adif_file_name_for(c.name, c.count, may_first), c.file) << c.name;
}

TEST_F(LogFiles, TheFileNameRequestAnswersAText) {
    AdifFileName request;
    request.count = 3;
    const json::Value reply = run_request(session(), request);
    ASSERT_TRUE(reply.is_string());
    EXPECT_TRUE(reply.as_string().ends_with("_3-QSO.adi")) << reply.as_string();
}

constexpr std::string_view kContest =
    "<CALL:5>DL1AB<QSO_DATE:8>20240601<TIME_ON:6>120502<BAND:3>20M<MODE:2>CW<FREQ:6>14.025<RST_SENT:3>599"
    "<RST_RCVD:3>599<STX:1>1<SRX_STRING:2>12<CONTEST_ID:7>test-cw<STATION_CALLSIGN:8>SP5ZZZ/P<TX_PWR:3>100<EOR>"
    "<CALL:4>OK1A<QSO_DATE:8>20240601<TIME_ON:6>130000<BAND:3>40M<MODE:2>CW<RST_SENT:3>599"
    "<RST_RCVD:3>599<STX:1>2<CONTEST_ID:7>TEST-CW<STATION_CALLSIGN:8>SP5ZZZ/P<EOR>"
    "<CALL:4>G4AA<QSO_DATE:8>20240601<TIME_ON:6>140000<BAND:3>40M<MODE:2>CW<STATION_CALLSIGN:6>SP5ZZZ<EOR>";

TEST_F(LogFiles, ContestSessionsAndTheCabrilloLogOfOne) {
    ASSERT_EQ(run(import(file("contest.adi", std::string(kContest)), false)).added, 3u);
    const json::Value sessions = run_request(session(), ContestSessions{});
    EXPECT_EQ(json::write_compact(sessions),
              R"([{"contest":"TEST-CW","count":2,"end":"2024-06-01T13:00:00Z","start":"2024-06-01T12:05:02Z",)"
              R"("station":"SP5ZZZ/P","suggested":{"category_band":"ALL","category_mode":"CW",)"
              R"("category_operator":"SINGLE-OP","category_power":"LOW","location":"DX"}}])");

    Cabrillo request;
    request.contest = " test-cw ";
    request.start = "2024-06-01T12:05:02Z";
    request.options.number = true;
    request.options.pad = 3;
    const json::Value reply = run_request(session(), request);
    EXPECT_EQ(reply.find("count")->as_u64(), 2u);
    EXPECT_EQ(reply.find("unanswered")->as_u64(), 1u);
    EXPECT_EQ(reply.find("file_name")->as_string(), "SP5ZZZ-P.cbr");
    EXPECT_TRUE(reply.find("path")->is_null());
    const std::string log = reply.find("text")->as_string();
    EXPECT_TRUE(log.starts_with("START-OF-LOG: 3.0\r\n")) << log;
    EXPECT_NE(log.find(" 001 "), std::string::npos) << log;

    request.path = (dir_.path() / "log.cbr").string();
    EXPECT_EQ(run_request(session(), request).find("path")->as_string(), *request.path);
    EXPECT_TRUE(std::filesystem::exists(*request.path));

    request.start = "2024-06-01T13:00:00Z";
    EXPECT_EQ(error_of([&] { run_request(session(), request); }), "No contacts from this contest.");
}

// A log of n distinct contacts, one minute apart.
std::string generated_log(std::size_t n) {
    std::string out = "Generated\n<EOH>\n";
    for (int i = 0; i < static_cast<int>(n); ++i) {
        const int minutes = i % 1440, day = 1 + i / 1440 % 28;
        char date[9], time[5];
        std::snprintf(date, sizeof date, "202401%02d", day);
        std::snprintf(time, sizeof time, "%02d%02d", minutes / 60, minutes % 60);
        const std::string call = "DL" + std::to_string(i % 10) + "A" + std::string(1, char('A' + i % 26)) +
                                 std::string(1, char('A' + (i / 26) % 26));
        out += "<CALL:" + std::to_string(call.size()) + ">" + call + "<QSO_DATE:8>" + date + "<TIME_ON:4>" + time +
               "<BAND:3>20m<MODE:2>CW<STATION_CALLSIGN:6>SP3XYZ<COMMENT:" + std::to_string(std::to_string(i).size()) +
               ">" + std::to_string(i) + "<EOR>\n";
    }
    return out;
}

// A child process imports a large file and is killed after its first,
// second, fourth, eighth... progress report, until it finishes first: the
// moments spread over signing, checking and saving. Each time the logbook
// opens whole and holds none or all of the file's contacts.
TEST_F(LogFiles, AnImportKilledHalfWayLeavesNoneOrAllOfItsContacts) {
    constexpr std::size_t kContacts = 2000;
    const std::string path = file("big.adi", generated_log(kContacts));
    {
        // Its threads are joined as it closes, so that no fork below copies
        // a lock one of them holds.
        composition::HandledSession dry(folder(), identities_.store);
        ASSERT_EQ(handlers::import_adif(dry, import(path, true)).added, kContacts);
    }

    bool finished = false;
    for (int reports = 1; !finished; reports *= 2) {
        SCOPED_TRACE(reports);
        int pipe_ends[2];
        ASSERT_EQ(::pipe(pipe_ends), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_ends[0]);
            // A session of its own, as a program started anew has: the
            // parent's may have threads at work (the contact cache's indexes
            // after the dry run), which are not in the child, and waiting on
            // one of them would never end.
            composition::HandledSession own(folder(), identities_.store);
            own.install_progress_callback([&](const json::Value&) { (void)!::write(pipe_ends[1], "x", 1); });
            try {
                handlers::import_adif(own, import(path, false));
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(pipe_ends[1]);
        char byte = 0;
        int seen = 0;
        // A child that stops reporting fails the test instead of holding it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        bool stalled = false;
        while (seen < reports) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{pipe_ends[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                stalled = true;
                break;
            }
            if (::read(pipe_ends[0], &byte, 1) != 1) break;
            ++seen;
        }
        ::kill(child, SIGKILL);
        ::close(pipe_ends[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(stalled) << "the importing child sent no report for two minutes";
        finished = seen < reports;  // the child closed its end: it was done

        {
            store::Store s = open();
            store::Statement check(s.connection, "PRAGMA integrity_check");
            ASSERT_TRUE(check.step());
            EXPECT_EQ(check.text(0), "ok");
        }
        const std::size_t held = live().size();
        EXPECT_TRUE(held == 0 || held == kContacts) << held;
        if (finished) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && held == kContacts);
        }
        if (held == kContacts) break;
    }
    const std::uint64_t missing = live().empty() ? kContacts : 0;
    EXPECT_EQ(run(import(path, false)).added, missing);
    EXPECT_EQ(live().size(), kContacts);
}


// Everything a dry run could leave behind: the stored rows, the meta
// counters the change feed follows, a change notice, a progress report.
TEST_F(LogFiles, ADryRunChangesNothingAndNotifiesNothing) {
    int reports = 0;
    session().install_progress_callback([&](const json::Value&) { ++reports; });
    const auto stored = [&] {
        store::Store s = open();
        std::string out;
        for (const char* sql : {"SELECT group_concat(id||'='||json, ';') FROM (SELECT id, json FROM meta ORDER BY id)",
                                "SELECT group_concat(tbl||bucket||ifnull(hash,''), ';') FROM state_buckets",
                                "SELECT (SELECT COUNT(*) FROM events)||' '||(SELECT COUNT(*) FROM nodes)||' '||"
                                "(SELECT COUNT(*) FROM views)||' '||(SELECT COUNT(*) FROM confirmations)"}) {
            store::Statement q(s.connection, sql);
            q.step();
            out += q.optional_text(0).value_or("") + "\n";
        }
        return out;
    };
    log(adif::parse_adif_text(std::string(kRecordB) + "<EOR>", "").contacts.at(0));
    std::string big = generated_log(600);
    big.insert(big.find("<EOR>"), "<QSL_RCVD:1>Y<LOTW_QSL_SENT:1>Y");
    const std::string path = file("log.adi", big);
    const std::string national = file("national.adi", kWindows1250);
    const std::string before = stored();
    const int notices = changes();
    for (const ImportAdif& r : {import(path, true), import(national, true), import(national, true, "", "windows-1250")})
        dispatch::run_request(session(), r);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(changes(), notices);
    EXPECT_EQ(reports, 0);

    // The same file imported does both, so the watch sees what it watches.
    dispatch::run_request(session(), import(path, false));
    EXPECT_NE(stored(), before);
    EXPECT_GT(changes(), notices);
    EXPECT_GT(reports, 0);
}

}  // namespace
}  // namespace korvale::dispatch
