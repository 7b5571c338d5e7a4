// The LoTW upload with TQSL behind a fake service object: the file TQSL is
// given, what each outcome marks, and what is stored at the end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lotw/settings.hpp"
#include "lotw/upload.hpp"
#include "support/book.hpp"
#include "support/error_of.hpp"

namespace korvale::lotw {
namespace {

namespace fs = std::filesystem;
using testing_support::error_of;

// Pins the whole file byte for byte: a header, then one line per contact. The first contact is the
// plain case, and the second has a missing time, a submode, a frequency and extra fields.
TEST(LotwUploadFile, OneRecordPerContactWithTheFieldsLotwMatchesOn) {
    model::Qso a;
    a.call = "DL1XYZ";
    a.start_utc = "2024-05-01T10:02:03Z";
    a.band = "20m";
    a.mode = "CW";
    a.station_callsign = "SP5ABC";
    a.operator_ = "SP5ABC";
    // The report is set but must not appear in the file, nor must the station callsign or the
    // operator.
    a.rst_sent = "599";
    model::Qso b = a;
    b.call = "ŻÓŁW";
    // A start without a time gives QSO_DATE alone; TIME_ON is left out, not filled with zeros.
    b.start_utc = "2024-05-02";
    b.mode = "SSB";
    b.submode = "USB";
    // Hertz become megahertz without trailing zeros: 14,074,000 is written as 14.074, six
    // characters.
    b.frequency_hz = 14'074'000;
    // The satellite fields are passed on, while the empty BAND_RX and the COMMENT are left out.
    b.fields = {{"SAT_NAME", "AO-91"}, {"PROP_MODE", "SAT"}, {"BAND_RX", ""}, {"COMMENT", "x"}};
    // Lengths count UTF-8 bytes: the three accented letters of ŻÓŁW take two each and W takes one,
    // hence CALL:7 for four letters.
    EXPECT_EQ(lotw_upload_file({{Uuid{}, {}, a}, {Uuid{}, {}, b}}),
              "korvale → LoTW\n<PROGRAMID:7>korvale<EOH>\n"
              "<CALL:6>DL1XYZ<QSO_DATE:8>20240501<TIME_ON:6>100203<BAND:3>20m<MODE:2>CW<EOR>\n"
              "<CALL:7>ŻÓŁW<QSO_DATE:8>20240502<BAND:3>20m<MODE:3>SSB<SUBMODE:3>USB<FREQ:6>14.074"
              "<PROP_MODE:3>SAT<SAT_NAME:5>AO-91<EOR>\n");
}

// Walks through the exit codes with the output that came along. Code 0 marks the contacts
// outright; 8 and 9 mark them only when the counts in the output account for every contact in the
// file; the other codes listed mark nothing and give an error.
TEST(LotwUploadVerdict, OnlyWhatTqslVouchesForIsMarked) {
    // contacts is the number of records in the uploaded file, against which the counts in the
    // output are compared.
    struct Case {
        std::int32_t code;
        std::string standard_error;
        std::size_t contacts;
        TqslVerdict verdict;
    };
    // TQSL's version line comes first in the output, yet must never be quoted as the reason for a
    // failure.
    const std::string banner = "TQSL Version 2.6.5 [unknown]\n";
    const std::string left_out =
        "TQSL pominął łączności — wysłane już wcześniej, spoza dat certyfikatu albo bez ważnego certyfikatu; żadnej "
        "nie oznaczono jako wysłanej";
    // The reason in brackets is the first line that is neither blank nor the version line, with
    // the spaces around it removed; without such a line the brackets are left out too. For 8 and 9
    // the uploaded and the already uploaded contacts are added up: 2 + 1 = 3 and "one" + 1 = 2
    // match and are marked. With 2 uploaded and 1 outside the date range the sum is 2 of 3, so
    // none of the three is marked.
    const std::vector<Case> cases = {
        {0, banner + "Final Status: Success(0)\n", 2, {true, false, std::nullopt}},
        {2, "\n  \nBad record 3\nmore\n", 2, {false, false, "LoTW odrzucił plik (Bad record 3)"}},
        {1,
         "",
         2,
         {false, false,
          "TQSL przerwał — może czeka na hasło certyfikatu albo potwierdzenie; wyślij raz z samego TQSL"}},
        {3, banner, 1, {false, false, "nieoczekiwana odpowiedź serwera LoTW"}},
        {6, banner + " cannot open \n", 1, {false, false, "TQSL nie mógł odczytać albo zapisać pliku (cannot open)"}},
        {7, "", 1, {false, false, "TQSL nie mógł odczytać albo zapisać pliku"}},
        {10,
         banner + "The selected station location could not be found\n",
         1,
         {false, false,
          "TQSL nie zrozumiał polecenia — sprawdź nazwę lokalizacji stacji (The selected station "
          "location could not be found)"}},
        {11, "", 1, {false, false, "brak połączenia z LoTW"}},
        {4, "", 1, {false, false, "Błąd TQSL"}},
        {12, "", 1, {false, false, "Błąd TQSL"}},
        {-1, "", 1, {false, false, "Błąd TQSL"}},
        {137, "", 1, {false, false, "Błąd TQSL"}},  // killed
        // Everything already there, or uploaded now and the rest there before.
        {8,
         banner + "/tmp/f.adi: 3 QSO records were already uploaded\nFinal Status: No QSOs written(8)\n",
         3,
         {true, true, std::nullopt}},
        {9,
         "Attempting to upload 2 QSOs\n/tmp/f.adi: 1 QSO records were already uploaded\n",
         3,
         {true, true, std::nullopt}},
        {9, "Attempting to upload one QSO\nf: 1 QSO records were already uploaded\n", 2, {true, true, std::nullopt}},
        // No certificate, contacts outside its dates: TQSL says 8 or 9 too.
        {8,
         banner + "There are no valid callsign certificates for callsign N0ABC in entity -NONE-.\nSigning aborted.\n",
         1,
         {false, true, left_out + " (There are no valid callsign certificates for callsign N0ABC in entity -NONE-.)"}},
        {9,
         "Attempting to upload 2 QSOs\nf: 1 QSO records were outside the selected date range\n",
         3,
         {false, true, left_out + " (Attempting to upload 2 QSOs)"}},
        {8, "", 1, {false, true, left_out}},
    };
    // The code and the output are printed on failure, since several rows share a code.
    for (const Case& c : cases)
        EXPECT_EQ(judge_tqsl_outcome({c.code, c.standard_error}, c.contacts), c.verdict) << c.code << c.standard_error;
}

// A TQSL that answers from a script of outcomes and keeps what it was given.
struct FakeTqsl {
    // The file's text is kept as well as its name, because the file no longer exists once the send
    // returns.
    struct Call {
        std::string program, location, file_name, text;
    };
    // The outcomes are handed out in call order; the optional location names the run that throws
    // instead.
    explicit FakeTqsl(std::vector<LotwUploadOutcome> o = {}, std::optional<std::string> fails = std::nullopt)
        : outcomes(std::move(o)), throw_on(std::move(fails)) {}
    std::vector<LotwUploadOutcome> outcomes;
    std::optional<std::string> throw_on;  // a location whose run fails
    std::vector<Call> calls;

    // The returned service refers to this object, so the fake has to outlive every send that uses
    // it.
    TqslService service() {
        return {[this](const fs::path& program, std::string_view location, const fs::path& file) {
            std::stringstream text;
            text << std::ifstream(file).rdbuf();
            // Recorded before the possible throw, so a run that fails still counts as a call.
            calls.push_back({program.string(), std::string(location), file.filename().string(), text.str()});
            if (throw_on && location == *throw_on)
                throw Error("Cannot run TQSL: The external program exceeded its time limit.");
            // The n-th call gets the n-th outcome. One call more than the script foresees throws
            // from at(), so an unexpected run cannot pass unnoticed.
            LotwUploadOutcome out = outcomes.at(calls.size() - 1);
            return out;
        }};
    }
};

// Sends through the fake into a real store, so the marks, the events and the remembered locations
// are the ones the program would write.
class LotwSend : public testing::LotwBook {
protected:
    std::vector<LotwSendRow> send(FakeTqsl& fake, std::map<std::string, std::string> locations,
                                  std::optional<model::UuidSet> ids = std::nullopt) {
        return lotw_send(s(), fake.service(), locations, "2024-06-09", progress_, ids);
    }
    std::vector<std::string> files_left() const {
        std::vector<std::string> out;
        // temp_directory_path follows TMPDIR, which the fixture points at its own folder, so files
        // of other processes are not seen.
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
            if (e.path().filename().string().starts_with("korvale-lotw-")) out.push_back(e.path().string());
        return out;
    }
    store::ProgressFn progress_ = [](std::string_view, std::size_t, std::size_t) {};
    testing_support::ScopedEnv tmp_{"TMPDIR", dir_.path().string()};
};

// Sends once with three chosen locations, of which one is usable, and then once more with a
// selection. Checks the call, the upload file, the marks, the number of events and the stored
// locations.
TEST_F(LotwSend, OnlyCallsignsWithAChosenLocationAreSentAndMarked) {
    const Uuid a1 = contact("SP5ABC", {{"EQSL_QSL_RCVD", "Y"}, {"EQSL_QSLRDATE", "20240505"}});
    // R in this field does not keep the contact from being sent, and Y replaces it afterwards.
    const Uuid a2 = contact("SP5ABC", {{"LOTW_QSL_SENT", "R"}});
    const Uuid n = contact("N0CALL");
    const Uuid q = contact("Q1ABC");
    const char* kEvents = "SELECT count(*) FROM events";
    const char* kLotwEvents = "SELECT count(*) FROM events WHERE json LIKE '%lotw_sent%'";
    // Taken after the contacts were written, so the differences below count just what the send
    // added.
    const std::int64_t events = count(kEvents), lotw_events = count(kLotwEvents);
    FakeTqsl fake({{0, ""}});
    // SP5ABC alone leads to a run: the location of N0CALL is blank, and NOBODY has no contacts.
    // Neither gets a row in the result.
    const auto rows = send(fake, {{"SP5ABC", "Home & Away"}, {"N0CALL", "  "}, {"NOBODY", "X"}});
    EXPECT_EQ(rows, (std::vector<LotwSendRow>{{"SP5ABC", "Home & Away", 2, false, std::nullopt}}));
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0].program, program_.string());
    EXPECT_EQ(fake.calls[0].location, "Home & Away");
    EXPECT_TRUE(fake.calls[0].file_name.starts_with("korvale-lotw-"));
    EXPECT_TRUE(fake.calls[0].file_name.ends_with(".adi"));
    // The middle of the name has 36 characters, the length of a UUID in text form.
    EXPECT_EQ(fake.calls[0].file_name.size(), std::string("korvale-lotw-.adi").size() + 36);
    // Two header lines and one line for each of the two contacts.
    EXPECT_EQ(std::count(fake.calls[0].text.begin(), fake.calls[0].text.end(), '\n'), 4);
    EXPECT_TRUE(files_left().empty());

    for (const Uuid& id : {a1, a2}) {
        EXPECT_EQ(field(id, "LOTW_QSL_SENT"), "Y");
        EXPECT_EQ(field(id, "LOTW_QSLSDATE"), "20240609");
    }
    // Marking touches the lotw_sent channel only.
    EXPECT_EQ(field(a1, "EQSL_QSL_RCVD"), "Y");
    // The eQSL values were there before the send and must come through the marking unchanged.
    EXPECT_EQ(field(a1, "EQSL_QSLRDATE"), "20240505");
    EXPECT_EQ(field(n, "LOTW_QSL_SENT"), "-");
    // One confirm event per contact, and nothing else.
    EXPECT_EQ(count(kEvents) - events, 2);
    EXPECT_EQ(count(kLotwEvents) - lotw_events, 2);
    // The blank location and the one for a callsign without contacts are not remembered.
    EXPECT_EQ(load_lotw_upload(s().connection).locations,
              (std::map<std::string, std::string>{{"SP5ABC", "Home & Away"}}));
    // Two callsigns still wait, N0CALL and Q1ABC; the map is keyed by callsign, not by contact.
    EXPECT_EQ(lotw_waiting_contacts(s(), std::nullopt).size(), 2u);

    // The selection narrows it; nothing left for SP5ABC means no run.
    FakeTqsl again({{9, "Attempting to upload one QSO\n"}});
    // The selection holds a1, which was sent above, and q, so one callsign is left to run.
    EXPECT_EQ(send(again, {{"SP5ABC", "Home & Away"}, {"Q1ABC", "Club"}}, model::UuidSet{q, a1}),
              (std::vector<LotwSendRow>{{"Q1ABC", "Club", 1, true, std::nullopt}}));
    EXPECT_EQ(field(q, "LOTW_QSL_SENT"), "Y");
}

// Three callsigns meet three outcomes in map order: taken, refused, and left out without an
// explanation. An error in one row neither stops the next callsign nor undoes the one before.
TEST_F(LotwSend, AFailedCallsignMarksNothingAndTheOthersGoOn) {
    const Uuid a = contact("A1AAA");
    const Uuid b = contact("B1BBB");
    const Uuid c = contact("C1CCC");
    FakeTqsl fake({{0, ""}, {2, "\nrejected: bad signature\n"}, {8, "No records to upload\n"}});
    // Code 8 without a count of already uploaded contacts explains none of them, so C1CCC gets an
    // error and the flag for contacts left out together.
    EXPECT_EQ(send(fake, {{"A1AAA", "A"}, {"B1BBB", "B"}, {"C1CCC", "C"}}),
              (std::vector<LotwSendRow>{
                  {"A1AAA", "A", 1, false, std::nullopt},
                  {"B1BBB", "B", 0, false, "LoTW odrzucił plik (rejected: bad signature)"},
                  {"C1CCC", "C", 0, true,
                   "TQSL pominął łączności — wysłane już wcześniej, spoza dat certyfikatu albo bez ważnego "
                   "certyfikatu; żadnej nie oznaczono jako wysłanej (No records to upload)"}}));
    EXPECT_EQ(field(a, "LOTW_QSL_SENT"), "Y");
    EXPECT_EQ(field(b, "LOTW_QSL_SENT"), "-");
    EXPECT_EQ(field(c, "LOTW_QSL_SENT"), "-");
    const WaitingContacts waiting = lotw_waiting_contacts(s(), std::nullopt);
    // Both callsigns that failed can be sent again; the one taken no longer waits.
    EXPECT_EQ(waiting.size(), 2u);
    EXPECT_TRUE(waiting.contains("B1BBB") && waiting.contains("C1CCC"));
}

// Here the run itself throws, unlike a bad exit code, and that ends the whole request. What was
// marked for an earlier callsign has to stay, because TQSL has already taken those contacts.
TEST_F(LotwSend, ARunThatFailsEndsTheRequestButKeepsWhatTqslTook) {
    const Uuid a = contact("A1AAA");
    const Uuid b = contact("B1BBB");
    const Uuid c = contact("C1CCC");
    FakeTqsl fake({{0, ""}}, "B");
    EXPECT_EQ(error_of([&] {
                  send(fake, {{"A1AAA", "A"}, {"B1BBB", "B"}, {"C1CCC", "C"}});
              }),
              "Cannot run TQSL: The external program exceeded its time limit.");
    EXPECT_EQ(fake.calls.size(), 2u);  // C was not tried
    // The upload file is removed even when the run leaves through an exception.
    EXPECT_TRUE(files_left().empty());
    EXPECT_EQ(field(a, "LOTW_QSL_SENT"), "Y");
    EXPECT_EQ(field(b, "LOTW_QSL_SENT"), "-");
    EXPECT_EQ(field(c, "LOTW_QSL_SENT"), "-");
    // The location of the run that failed is remembered too, while that of the callsign never
    // reached is not.
    EXPECT_EQ(load_lotw_upload(s().connection).locations,
              (std::map<std::string, std::string>{{"A1AAA", "A"}, {"B1BBB", "B"}}));
}

// Two requests that must mark nothing: one stops before any run because the program is missing,
// the other after a successful run because the contact has changed.
TEST_F(LotwSend, WithoutAProgramNothingRuns) {
    contact("A1AAA");
    Upload upload = load_lotw_upload(s().connection);
    upload.tqsl = (dir_.path() / "missing").string();
    save_lotw_upload(s().connection, upload);
    // The fake has no outcomes at all, so even a single run would throw a different error from the
    // one expected.
    FakeTqsl fake;
    EXPECT_EQ(error_of([&] {
                  send(fake, {{"A1AAA", "A"}});
              }),
              "Nie znaleziono TQSL. Zainstaluj go ze strony ARRL albo wskaż program w Ustawieniach → Potwierdzenia → "
              "LoTW.");
    EXPECT_TRUE(fake.calls.empty());
    // The missing program is noticed before anything is stored, so the chosen location is not
    // remembered either.
    EXPECT_TRUE(load_lotw_upload(s().connection).locations.empty());

    // A contact changed by someone else meanwhile fails the marks as a whole.
    set_tqsl(s(), program_.string());
    const Uuid b = contact("B1BBB");
    // Writes a new version of the contact while TQSL is supposedly running, on top of the current
    // heads. The send picked its contacts before that, so its marks refer to a version that is no
    // longer current.
    TqslService racing{[&](const fs::path&, std::string_view, const fs::path&) {
        model::Qso edited = store::testing::sample_qso(3);
        edited.station_callsign = "B1BBB";
        logbooks::write_qso_change(s(), b, model::put_change(edited), heads(b));
        // TQSL reports success, so the error has to come from storing the marks.
        return LotwUploadOutcome{0, ""};
    }};
    // The exact message does not matter here, only that the request does not end as if the marks
    // had been stored.
    EXPECT_NE(error_of([&] {
                  lotw_send(s(), racing, {{"B1BBB", "B"}}, "2024-06-09", progress_, std::nullopt);
              }),
              "no error");
    // The edited contact stays without a mark, so it is still waiting for the next send.
    EXPECT_EQ(field(b, "LOTW_QSL_SENT"), "-");
}

}  // namespace
}  // namespace korvale::lotw
