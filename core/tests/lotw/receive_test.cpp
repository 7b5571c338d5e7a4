// The receive over a real logbook with the report service stubbed: what
// each record of a report comes to, when the download point moves, and
// that any failure before the write leaves the logbook as it was.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lotw/receive.hpp"
#include "lotw/receive_messages.hpp"
#include "support/error_of.hpp"
#include "support/receive_fixture.hpp"

namespace korvale::lotw {
namespace {

using testing::adif_report;
using testing::contact;
using testing::qsl;
using testing_support::error_of;

// Stands in for the current date and is written as LOTW_QSLRDATE, as 20240601, when a record's own
// date is not usable.
constexpr std::string_view kToday = "2024-06-01";

// Equality covers all three strings, so one comparison of the sent list checks who was asked, with
// which password, from which since and in what order.
struct Sent {
    std::string login, password, since;
    bool operator==(const Sent&) const = default;
};

// Answers each login with its report; remembers what was asked.
struct StubLotw {
    // Keyed by login. A login without an entry makes at() throw std::out_of_range, so an
    // unexpected download cannot pass for an empty report.
    std::map<std::string, std::string> reports;
    // Called after the request is recorded and before the report is looked up. It may throw to
    // make the download fail; left empty, it is skipped.
    std::function<void(const std::string& login)> during;  // runs inside each download
    std::vector<Sent> sent;

    // The returned service holds a pointer to this stub, so the stub must outlive it. The views
    // are copied into strings because they may not stay valid after the call.
    LotwReportService service() {
        return {.lotw_report_request = [this](std::string_view login, std::string_view password,
                                              std::string_view since) -> std::string {
            sent.push_back({std::string(login), std::string(password), std::string(since)});
            if (during) during(std::string(login));
            return reports.at(std::string(login));
        }};
    }
};

class LotwReceive : public testing::ReceiveLogbook {
protected:
    // Each call builds a new service over the same stub, so sent grows over several receives and
    // its last element belongs to the latest one.
    confirmations::LotwReceiveResult receive(bool everything = false) {
        return lotw_receive(s(), stub_.service(), kToday, everything, {});
    }
    StubLotw stub_;
};

TEST_F(LotwReceive, EachRecordComesToItsOutcome) {
    // Its record says 12:01, a minute later than the contact, and the two still pair.
    const Uuid plain = create(contact("Q1ABC", "2024-05-01T12:00:00Z"));
    // A lower-case y already counts as received, so the record lands in already and the contact is
    // left unwritten.
    const Uuid lower_y = create([] {
        model::Qso q = contact("Q2ABC", "2024-05-01T12:00:00Z");
        q.fields["LOTW_QSL_RCVD"] = "y";
        return q;
    }());
    const Uuid portable = create(contact("Q3ABC/P", "2024-05-01T12:10:00Z"));
    // An R is not a confirmation: the contact is still open and its mark is replaced by Y.
    const Uuid refused = create([] {
        model::Qso q = contact("Q4ABC", "2024-05-01T13:00:00Z", "40m", "SSB");
        q.fields["LOTW_QSL_RCVD"] = "R";
        return q;
    }());
    add_account("Q5ABC", "pw");
    // Eight records: Q1ABC twice, the second of which finds its contact already confirmed by the
    // first; one each for the other three contacts; two with no contact; and one without a date or
    // time, which cannot be read.
    stub_.reports["Q5ABC"] = adif_report(
        "2024-05-02 11:22:33", {qsl("Q1ABC", "20240501", "120100", "2024-05-02 10:00:00"),
                                qsl("Q1ABC", "20240501", "120100", "2024-05-02 10:00:01"),  // the same contact again
                                qsl("Q2ABC", "20240501", "120000", "2024-05-02 10:00:02"),
                                qsl("Q3ABC", "20240501", "121000", "2024-05-02 10:00:03"),
                                qsl("Q4ABC", "20240501", "130000", "2024-05-02 10:00:04", "40M", "SSB", "2024-05-02"),
                                qsl("Q8XYZ", "20240401", "080000", "2024-05-02 10:00:05"),
                                qsl("Q9XYZ", "20240503", "090000", "2024-05-02 10:00:06", "15M", "MFSK"),
                                {{"CALL", "Q7ABC"}, {"BAND", "20M"}, {"MODE", "CW"}}});

    const auto result = receive();
    EXPECT_EQ(stub_.sent, (std::vector<Sent>{{"Q5ABC", "pw", "1900-01-01"}}));
    // The unreadable record is left out of this sum: 3 confirmed + 2 already + 2 unpaired = 7 of
    // the 8 records.
    EXPECT_EQ(result.confirmations, 7u);
    EXPECT_EQ(result.confirmed, 3u);
    EXPECT_EQ(result.already, 2u);
    ASSERT_EQ(result.unreadable.size(), 1u);
    EXPECT_TRUE(result.unreadable[0].starts_with("Q7ABC: ")) << result.unreadable[0];
    ASSERT_EQ(result.unpaired.size(), 2u);
    EXPECT_EQ(result.unpaired[0].call, "Q9XYZ");  // latest first
    EXPECT_EQ(result.unpaired[0].station, "Q5ABC");
    EXPECT_EQ(result.unpaired[1].call, "Q8XYZ");
    // A loose pair is confirmed as well as listed: the record's call comes first, then the
    // logbook's, which differs by /P. It is one of the 3 confirmed.
    EXPECT_EQ(result.loose,
              (std::vector<confirmations::LotwLooseRow>{{"Q3ABC", "Q3ABC/P", "2024-05-01T12:10:00Z", "20m", "CW"}}));
    EXPECT_TRUE(result.ambiguous.empty());

    EXPECT_EQ(field(plain, "LOTW_QSL_RCVD"), "Y");
    EXPECT_EQ(field(plain, "LOTW_QSLRDATE"), "20240502");
    EXPECT_EQ(field(lower_y, "LOTW_QSLRDATE"), "-");
    EXPECT_EQ(field(portable, "LOTW_QSL_RCVD"), "Y");
    EXPECT_EQ(field(refused, "LOTW_QSL_RCVD"), "Y");
    EXPECT_EQ(field(refused, "LOTW_QSLRDATE"), "20240601");  // a dashed date is not the service's
    // The since comes from the report's header stamp, not from the latest record, which was
    // received at 10:00:06.
    EXPECT_EQ(accounts().at("Q5ABC").since, "2024-05-02 11:22:33");

    // Again: the same range from the stamp, and nothing new.
    const auto again = receive();
    EXPECT_EQ(stub_.sent.back().since, "2024-05-02 11:22:33");
    EXPECT_EQ(again.confirmed, 0u);
    // Every record was received before the since: none is counted or listed.
    EXPECT_EQ(again.already, 0u);
    EXPECT_EQ(again.confirmations, 0u);
    EXPECT_TRUE(again.unpaired.empty());
}


// A since of 10:00:00 sent; LoTW counts that second in. With everything
// the whole report is asked for and nothing is stale.
TEST_F(LotwReceive, RecordsReceivedUpToTheSinceAreSetAside) {
    // Both rounds use the same logbook and build the same contacts. Only the everything flag
    // differs.
    for (const bool everything : {false, true}) {
        SCOPED_TRACE(everything);
        const Uuid done = create([] {
            model::Qso q = contact("Q1ABC", "2024-05-01T12:00:00Z");
            // Spaces around the mark do not matter, and V counts as received just as Y does.
            q.fields["LOTW_QSL_RCVD"] = " V ";
            return q;
        }());
        const Uuid open = create(contact("Q2ABC", "2024-05-01T12:00:00Z"));
        add_account("Q5ABC", "pw", "2024-05-02 10:00:00");
        stub_.reports["Q5ABC"] = adif_report("2024-05-02 10:00:00",  // no later than the since: it does not move
                                             {qsl("Q1ABC", "20240501", "120000", " 2024-05-02 10:00:00 "),
                                              qsl("Q2ABC", "20240501", "120000", "2024-05-01 09:00:00"),
                                              qsl("Q8XYZ", "20240401", "080000", "2024-05-02 09:59:59"),
                                              qsl("Q9XYZ", "20240401", "080000", "2024-05-02 10:00:01")});

        const auto result = receive(everything);
        EXPECT_EQ(stub_.sent.back().since, everything ? "1900-01-01" : "2024-05-02 10:00:00");
        EXPECT_EQ(result.already, everything ? 1u : 0u);
        EXPECT_EQ(result.confirmed, 1u);  // a stale record still confirms an open contact
        // With everything: Q1ABC already, Q2ABC confirmed, Q8XYZ and Q9XYZ unpaired, so 4. Without
        // it, Q1ABC at exactly 10:00:00 and Q8XYZ at 09:59:59 drop out, which leaves 2.
        EXPECT_EQ(result.confirmations, everything ? 4u : 2u);
        std::vector<std::string> unpaired;
        for (const auto& row : result.unpaired) unpaired.push_back(row.call);
        const std::vector<std::string> listed =
            everything ? std::vector<std::string>{"Q8XYZ", "Q9XYZ"} : std::vector<std::string>{"Q9XYZ"};
        // The two unpaired records share one contact time, so latest first does not separate them
        // and they stay in report order.
        EXPECT_EQ(unpaired, listed);
        EXPECT_EQ(field(open, "LOTW_QSL_RCVD"), "Y");
        EXPECT_EQ(accounts().at("Q5ABC").since, "2024-05-02 10:00:00");
        // the next round starts from a clean log
        logbooks::write_qso_change(s(), done, model::delete_change(), heads(done));
        logbooks::write_qso_change(s(), open, model::delete_change(), heads(open));
    }
}

// One unclear record in one report keeps the since of both accounts, while the clear match from
// the other report is still written.
TEST_F(LotwReceive, AnAmbiguousRecordHoldsEveryAccountsSince) {
    const Uuid single = create(contact("Q1ABC", "2024-05-01T12:00:00Z"));
    // Both contacts lie ten minutes from the record's 12:00, one before and one after, with the
    // same band, mode and station, so nothing favours either.
    create(contact("Q2ABC", "2024-05-01T11:50:00Z", "20m", "CW", "Q6ABC"));
    create(contact("Q2ABC", "2024-05-01T12:10:00Z", "20m", "CW", "Q6ABC"));
    add_account("Q5ABC", "a", "2024-01-01");
    add_account("Q6ABC", "b");
    stub_.reports["Q5ABC"] =
        adif_report("2024-05-02 10:00:00", {qsl("Q1ABC", "20240501", "120000", "2024-05-02 10:00:00")});
    stub_.reports["Q6ABC"] =
        adif_report("2024-05-03 10:00:00", {qsl("Q2ABC", "20240501", "120000", "2024-05-03 10:00:00")});

    const auto result = receive();
    EXPECT_EQ(stub_.sent, (std::vector<Sent>{{"Q5ABC", "a", "2024-01-01"}, {"Q6ABC", "b", "1900-01-01"}}));
    ASSERT_EQ(result.ambiguous.size(), 1u);
    EXPECT_EQ(result.ambiguous[0].station, "Q6ABC");
    ASSERT_EQ(result.ambiguous[0].candidates.size(), 2u);
    EXPECT_EQ(result.ambiguous[0].candidates_total, 2u);
    EXPECT_EQ(result.confirmed, 1u);
    EXPECT_EQ(field(single, "LOTW_QSL_RCVD"), "Y");
    // With the since unmoved, the next receive asks for the same range and the ambiguous record
    // comes back. Q5ABC is held too, although its own report had no such record.
    EXPECT_EQ(accounts().at("Q5ABC").since, "2024-01-01");
    EXPECT_EQ(accounts().at("Q6ABC").since, "");
}

// The first account's report is good in the table's cases and the second one fails, so a receive
// that wrote account by account would show up here as a confirmed contact or a moved since.
TEST_F(LotwReceive, AFailureBeforeTheWriteLeavesTheLogbookAsItWas) {
    const std::string good = adif_report("2024-05-02 10:00:00", {qsl("Q1ABC", "20240501", "120000", "x")});
    // The ADIF error counts from the start of the text: <eoh> fills columns 1 to 5, so the
    // unclosed specifier opens at column 6.
    const struct {
        const char* name;
        std::string second_report;  // the second account's answer; the first one's is good
        bool damaged_password;
        std::string error;
    } cases[] = {
        {"an HTML page", "<html><body>Username/password incorrect</body></html>", false,
         "LoTW did not accept the login Q6ABC or the password. Check them in Settings → Confirmations → LoTW."},
        {"text that is no ADIF", "<eoh><CALL:5", false,
         "a field specifier is never closed (record 1, line 1, column 6)"},
        {"a password that is not UTF-8", good, true, "invalid utf-8 sequence of 1 bytes from index 1"},
    };
    const Uuid id = create(contact("Q1ABC", "2024-05-01T12:00:00Z"));
    add_account("Q5ABC", "a");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Uuid secret = add_account("Q6ABC", "b");
        // The byte ff can never occur in UTF-8. It follows the b at index 0, hence index 1 in the
        // expected message.
        if (c.damaged_password) storage_.replace(secret, "b\xff");
        stub_.reports = {{"Q5ABC", good}, {"Q6ABC", c.second_report}};
        const std::string error = error_of([&] { receive(); });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(field(id, "LOTW_QSL_RCVD"), "-");
        EXPECT_EQ(accounts().at("Q5ABC").since, "");
    }

    stub_.reports = {{"Q5ABC", good}};
    // The hook throws before the report lookup, so the missing Q6ABC entry plays no part. Q6ABC
    // also keeps its damaged password from the last case; the connection message shows that
    // Q5ABC's download comes before that password is read.
    stub_.during = [](const std::string&) { throw Error("Cannot connect to LoTW. Try again."); };
    EXPECT_EQ(error_of([&] { receive(); }), "Cannot connect to LoTW. Try again.");
    EXPECT_EQ(field(id, "LOTW_QSL_RCVD"), "-");
}

TEST_F(LotwReceive, WithoutAnAccountNothingIsDownloaded) {
    const std::string message = "Add a LoTW account first in Settings → Confirmations → LoTW.";
    EXPECT_EQ(error_of([&] { receive(); }), message);
    // An empty account list that is stored must act like one that was never stored.
    store::put_meta(s().connection, store::meta_key::lotw_accounts, Accounts{});
    EXPECT_EQ(error_of([&] { receive(); }), message);
    // Language 0 selects the Polish text of the same message.
    set_message_language(0);
    EXPECT_EQ(error_of([&] { receive(); }), "Najpierw dodaj konto LoTW w Ustawieniach → Potwierdzenia → LoTW.");
    EXPECT_TRUE(stub_.sent.empty());
}

// Another request sets a new password for one account and clears another
// while the reports download: the write-back keeps both changes.
TEST_F(LotwReceive, AccountsChangedDuringTheDownloadKeepTheirChange) {
    add_account("Q4ABC", "a");
    add_account("Q5ABC", "b");
    add_account("Q6ABC", "c");
    const Uuid replaced = new_uuid_v4();
    stub_.during = [&](const std::string& login) {
        // Acts in the last download, when Q4ABC and Q5ABC have already been asked with their old
        // passwords.
        if (login != "Q6ABC") return;
        // A second connection to the same database file plays the other request. Its write is done
        // before the last download returns, so the receive's own write of the accounts comes after
        // it.
        store::Connection other =
            store::open_connection(dir_.path() / "book" / logbooks::kDatabaseFile, store::Connection::Mode::read_write);
        Accounts now = load_lotw_accounts(other);
        now.at("Q5ABC").secret = replaced;
        now.erase("Q4ABC");
        store::put_meta(other, store::meta_key::lotw_accounts, now);
    };
    // The reports hold a stamp but no records, so the since is all that could change.
    for (const char* login : {"Q4ABC", "Q5ABC", "Q6ABC"}) stub_.reports[login] = adif_report("2024-05-02 10:00:00", {});

    receive();
    const Accounts after = accounts();
    // Writing back the accounts as loaded at the start would bring Q4ABC back and restore Q5ABC's
    // old secret. The stamps have to be merged into what is stored at the time of the write.
    EXPECT_FALSE(after.contains("Q4ABC"));
    EXPECT_EQ(after.at("Q5ABC").secret, replaced);
    EXPECT_EQ(after.at("Q5ABC").since, "");  // downloaded with the old password: its stamp is not taken
    EXPECT_EQ(after.at("Q6ABC").since, "2024-05-02 10:00:00");
}

}  // namespace
}  // namespace korvale::lotw
