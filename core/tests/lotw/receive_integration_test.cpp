// The receive end to end: a generated log and a generated LoTW holding
// confirmations of several kinds, the report fetched over HTTPS from the
// fake; the generator knows which contacts must be marked. The password
// travels in the report's address, so the test looks for it everywhere it
// must not be.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>

#include "base/encoding.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "logbooks/batches.hpp"
#include "lotw/receive.hpp"
#include "support/error_of.hpp"
#include "support/fake_lotw.hpp"
#include "support/receive_fixture.hpp"
#include "support/test_seed.hpp"

namespace korvale::lotw {
namespace {

using testing::contact;
using testing_support::error_of;
using testing_support::FakeLotw;
using testing_support::FakeLotwQsl;
using testing_support::FakeLotwSwitches;
using testing_support::TestAuthority;

// Logins and passwords pair up by index. The second password contains "&" and a space, so its
// form-encoded spelling differs from the plain one.
const std::string kLogins[] = {"Q5ABC", "Q6ABC"};
const std::string kPasswords[] = {"Lotw-Secret-7731", "Other&Secret 0442"};
constexpr std::size_t kLog = 10'000;
constexpr std::size_t kConfirmations = 3'000;
// The special kinds take 150 + 150 + 300 + 3 × 150 = 1,050 of the 3,000 confirmations, which
// leaves 1,950 exact ones.
constexpr std::size_t kAmbiguous = 150, kLoose = 150, kAlready = 300, kEachUnpaired = 150;

// exact and loose must mark their contact, already finds it marked, and the other four must leave
// the log as it is. late, other_band and not_logged end up unpaired, which is why the test expects
// three times kEachUnpaired there.
enum class Kind { exact, already, loose, late, other_band, not_logged, ambiguous };

// The expected outcome is recorded while the data is made, not worked out from the result. No
// position is in both sets, since a contact is chosen at most once.
struct Generated {
    std::vector<model::Qso> log;
    std::vector<std::pair<std::string, FakeLotwQsl>> qsls;  // by login
    std::set<std::size_t> marked;                           // log positions that must be confirmed
    std::set<std::size_t> confirmed_before;
};

// Counts from midnight UTC on 1 January 2024: 37 gives 2024-01-01T00:37:00Z.
std::string start_of(std::int64_t minutes_from_2024) {
    return format_rfc3339_seconds_z(UtcTime{days_from_civil(2024, 1, 1) * 86400 + minutes_from_2024 * 60, 0});
}

// The record LoTW holds of a contact, seconds off its start.
FakeLotwQsl qsl_of(const model::Qso& q, std::int64_t offset, bool minutes_only, std::mt19937& rng) {
    // The result is used unchecked, so the contact's start must be valid RFC 3339, as start_of
    // makes it.
    const UtcTime at = parse_rfc3339(q.start_utc)->utc;
    const std::string t = format_rfc3339_seconds_z(UtcTime{at.seconds + offset, 0});
    FakeLotwQsl r;
    if (rng() % 2) r.station_callsign = q.station_callsign;  // else the report leaves it to the login
    r.call = q.call;
    r.band = text::ascii_upper(q.band);
    if (q.mode == "SSB") {
        r.mode = "SSB";
        r.submode = rng() % 2 ? "USB" : "";
    } else if (q.mode == "FT8") {
        r.mode = rng() % 2 ? "FT8" : "MFSK";
        // An FT8 contact is sometimes confirmed as MFSK with submode FT4, so pairing has to go by
        // group and not by equal mode names.
        if (r.mode == "MFSK") r.submode = "FT4";  // the same mode group
    } else {
        r.mode = q.mode;
    }
    // Cuts the parts out of the fixed-width stamp: 2024-05-01T12:34:56Z gives 20240501 and 123456,
    // or 1234 when only minutes are kept.
    r.qso_date = t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2);
    r.time_on = t.substr(11, 2) + t.substr(14, 2) + (minutes_only ? "" : t.substr(17, 2));
    // The same date for every record; the test looks for it again in the marked contacts.
    r.qslrdate = "20240601";
    return r;
}

// Builds the log first, then draws distinct contacts and gives each a kind and a matching record.
// All randomness comes from one generator, so the same seed repeats the whole run.
Generated generate(std::uint32_t seed) {
    std::mt19937 rng(seed);
    Generated g;
    // Room for the base contacts and the twins added later, so growing the log never moves the
    // contact that q refers to below.
    g.log.reserve(kLog);
    const char* bands[] = {"20m", "40m", "15m"};
    const char* modes[] = {"CW", "SSB", "FT8"};
    // The twins of the ambiguous kind are appended after these, which brings the log to exactly
    // kLog contacts.
    const std::size_t base = kLog - kAmbiguous;
    for (std::size_t i = 0; i < base; ++i) {
        // Each call is unique, so a neighbour 37 minutes away can't be taken for the contact.
        // Bands change with every contact and modes with every third: number 4 is W4X at 02:28 on
        // 40m in SSB, under Q5ABC.
        g.log.push_back(contact("W" + std::to_string(i) + "X", start_of(static_cast<std::int64_t>(i) * 37),
                                bands[i % 3], modes[(i / 3) % 3], kLogins[i % 2]));
    }
    std::vector<std::size_t> chosen(base);
    for (std::size_t i = 0; i < base; ++i) chosen[i] = i;
    // Shuffling the positions and keeping the first 3,000 picks contacts without repeats.
    std::shuffle(chosen.begin(), chosen.end(), rng);
    chosen.resize(kConfirmations);
    std::vector<Kind> kinds(kConfirmations, Kind::exact);
    std::size_t k = 0;
    const std::pair<Kind, std::size_t> counts[] = {
        {Kind::ambiguous, kAmbiguous},     {Kind::loose, kLoose},
        {Kind::already, kAlready},         {Kind::late, kEachUnpaired},
        {Kind::other_band, kEachUnpaired}, {Kind::not_logged, kEachUnpaired}};
    // Fills the kinds from the front, and what is left stays exact. The chosen contacts are
    // already shuffled, so the blocks of equal kinds still fall all over the log.
    for (const auto& [kind, n] : counts)
        for (std::size_t j = 0; j < n; ++j) kinds[k++] = kind;

    // In seconds: inside is up to 25 minutes either way and must pair, late is 31 to 50 minutes
    // off and must not. Dropping the seconds moves a record less than a minute earlier, which
    // keeps an inside one below 26 minutes.
    std::uniform_int_distribution<std::int64_t> inside(-1500, 1500), late(1860, 3000);
    for (std::size_t c = 0; c < kConfirmations; ++c) {
        const std::size_t i = chosen[c];
        model::Qso& q = g.log[i];
        const bool minutes_only = rng() % 5 == 0;
        FakeLotwQsl r;
        switch (kinds[c]) {
            case Kind::exact:
                r = qsl_of(q, inside(rng), minutes_only, rng);
                g.marked.insert(i);
                break;
            case Kind::already:
                // Set before the import, so the logbook holds the mark from the start.
                q.fields["LOTW_QSL_RCVD"] = "Y";
                g.confirmed_before.insert(i);
                r = qsl_of(q, inside(rng), minutes_only, rng);
                break;
            case Kind::loose:
                // The record is made before "/P" is added, so the report has W5X where the log has
                // W5X/P.
                r = qsl_of(q, inside(rng), minutes_only, rng);
                q.call += "/P";
                g.marked.insert(i);
                break;
            // Keeps its seconds: a record 1,860 seconds late could otherwise move back to 1,801
            // and come close to the contact.
            case Kind::late: r = qsl_of(q, late(rng) * (rng() % 2 ? 1 : -1), false, rng); break;
            case Kind::other_band:
                r = qsl_of(q, 0, false, rng);
                // Always a band other than the contact's own: 20m becomes 17M, 40m and 15m become
                // 20M.
                r.band = q.band == "20m" ? "17M" : "20M";
                break;
            case Kind::not_logged:
                r = qsl_of(q, 0, false, rng);
                // Logged calls begin with W, so this one can't meet any of them.
                r.call = "Z" + std::to_string(i) + "Z";
                break;
            case Kind::ambiguous: {
                // a second contact twenty minutes on; the record sits between them
                r = qsl_of(q, 600, false, rng);
                model::Qso twin = q;
                twin.start_utc = format_rfc3339_seconds_z(UtcTime{parse_rfc3339(q.start_utc)->utc.seconds + 1200, 0});
                g.log.push_back(std::move(twin));  // q is not used after this
                break;
            }
        }
        // Starts 365 days in, which in a leap year is 2024-12-31, and adds a minute per record.
        // Cutting to 19 characters drops the Z, and the T becomes a space: 2024-12-31 00:00:00.
        r.rxqsl = start_of(525'600 + static_cast<std::int64_t>(c)).substr(0, 19);
        r.rxqsl[10] = ' ';
        // The login must be the one the contact was logged under, i % 2 again, or the record would
        // arrive in the wrong account's report.
        g.qsls.emplace_back(kLogins[i % 2], std::move(r));
    }
    return g;
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins the logbook fixture to a fake LoTW on HTTPS, so the real client, the address building and
// the report reading all take part.
class LotwReceiveEndToEnd : public testing::ReceiveLogbook {
protected:
    LotwReportService service() {
        // The client trusts the test's own authority, and the origin sends its requests to the
        // fake instead of the public service.
        return lotw_report_service(http::curl_client_trusting(ca_.ca_file()), lotw_.origin());
    }
    confirmations::LotwReceiveResult receive(bool everything = false) {
        return lotw_receive(s(), service(), "2024-06-02", everything, {});
    }
    // Every place a password must never reach: the logbook's files, what
    // was written to standard error, and the given texts.
    void expect_no_password(const std::string& logged, const std::vector<std::string>& texts) {
        std::vector<std::string> needles;
        for (const std::string& p : kPasswords) {
            needles.push_back(p);
            // In an address the password appears form-encoded, so a search for the plain text
            // alone would miss a leaked address.
            needles.push_back(www_form_encode(p));
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = file_bytes(entry.path());
            for (const std::string& n : needles) EXPECT_EQ(bytes.find(n), std::string::npos) << entry.path();
        }
        for (const std::string& n : needles) {
            EXPECT_EQ(logged.find(n), std::string::npos);
            for (const std::string& t : texts) EXPECT_EQ(t.find(n), std::string::npos) << t;
        }
    }

    // Declared before lotw_, which is built from it; members are initialised in the order of
    // declaration.
    TestAuthority ca_;
    FakeLotw lotw_{ca_};
};

TEST_F(LotwReceiveEndToEnd, AGeneratedReportMarksExactlyTheContactsItConfirms) {
    const std::uint32_t seed = testing_support::test_seed("KORVALE_LOTW_SEED");
    // Printed with a failure, so the same log and report can be made again.
    SCOPED_TRACE(::testing::Message() << "KORVALE_LOTW_SEED=" << seed);
    Generated g = generate(seed);
    // The ids come back in the order of the log, and the checks below rely on ids[i] belonging to
    // g.log[i].
    const std::vector<Uuid> ids = logbooks::import_qsos_batch(s(), g.log, {});
    ASSERT_EQ(ids.size(), kLog);
    for (std::size_t a = 0; a < 2; ++a) {
        lotw_.add_account(kLogins[a], kPasswords[a]);
        add_account(kLogins[a], kPasswords[a]);
    }
    // The records are moved out, so g.qsls is spent afterwards; the checks use only the log and
    // the two sets.
    for (auto& [login, q] : g.qsls) lotw_.add(login, std::move(q));

    ::testing::internal::CaptureStderr();
    const auto first = receive();
    const auto second = receive();
    const std::string logged = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(first.confirmations, kConfirmations);
    // 1,950 exact and 150 loose make 2,100: a loose match is marked too, and also listed for the
    // user.
    EXPECT_EQ(first.confirmed, g.marked.size());
    EXPECT_EQ(first.already, kAlready);
    EXPECT_EQ(first.loose.size(), kLoose);
    EXPECT_EQ(first.unpaired.size(), 3 * kEachUnpaired);
    EXPECT_TRUE(first.unreadable.empty());
    ASSERT_EQ(first.ambiguous.size(), kAmbiguous);
    for (const auto& row : first.ambiguous) EXPECT_EQ(row.candidates.size(), 2u) << row.call;
    // Newest first.
    EXPECT_TRUE(std::is_sorted(first.unpaired.begin(), first.unpaired.end(),
                               [](const auto& a, const auto& b) { return a.start_utc > b.start_utc; }));

    std::map<Uuid, const model::Qso*> current;
    const std::vector<model::QsoView> views = logbooks::current_qso_views(s());
    // The map holds pointers into views, which therefore has to outlive it.
    for (const model::QsoView& v : views) current[v.id] = v.variants.front().change.contact();
    for (std::size_t i = 0; i < kLog; ++i) {
        const auto& fields = current.at(ids[i])->fields;
        const auto rcvd = fields.find("LOTW_QSL_RCVD");
        const bool is_marked = rcvd != fields.end() && rcvd->second == "Y";
        const bool must_be = g.marked.contains(i) || g.confirmed_before.contains(i);
        // Checks both directions, so a mark missing and a mark too many both fail. It stops at the
        // first wrong contact, because one mistake could otherwise print thousands of lines.
        ASSERT_EQ(is_marked, must_be) << "contact " << i << " " << g.log[i].call;
        if (g.marked.contains(i)) {
            EXPECT_EQ(fields.find("LOTW_QSLRDATE")->second, "20240601");
        }
    }

    // Ambiguous records keep the download points, so the second round asks
    // for the same range and finds everything done.
    const auto sent = lotw_.requests();
    // Two rounds with one request for each of the two logins.
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& r : sent) EXPECT_EQ(r.value("qso_qslsince"), "1900-01-01");
    EXPECT_EQ(second.confirmed, 0u);
    // The 300 marked beforehand and the 2,100 marked by the first round, 2,400 in all.
    EXPECT_EQ(second.already, kAlready + g.marked.size());
    EXPECT_EQ(second.ambiguous.size(), kAmbiguous);
    EXPECT_EQ(accounts().at(kLogins[0]).since, "");
    const auto heads_of = [](const std::vector<model::QsoView>& list) {
        std::vector<std::string> out;
        for (const model::QsoView& v : list)
            for (const auto& variant : v.variants) out.push_back(variant.head);
        return out;
    };
    EXPECT_EQ(heads_of(views), heads_of(logbooks::current_qso_views(s())));

    expect_no_password(logged, {json::write_compact(json::to_value(first))});
}

TEST_F(LotwReceiveEndToEnd, TheStampOfAReportIsTheNextDownloadsStart) {
    const Uuid id = create(contact("Q1ABC", "2024-05-01T12:00:00Z"));
    lotw_.add_account(kLogins[0], kPasswords[0]);
    add_account(kLogins[0], kPasswords[0]);
    lotw_.add(kLogins[0], FakeLotwQsl{.call = "Q1ABC",
                                      .band = "20M",
                                      .mode = "CW",
                                      .qso_date = "20240501",
                                      .time_on = "1200",
                                      .qslrdate = "20240502",
                                      .rxqsl = "2024-05-02 11:22:33"});

    const auto first = receive();
    EXPECT_EQ(first.confirmed, 1u);
    EXPECT_EQ(field(id, "LOTW_QSL_RCVD"), "Y");
    // The report's stamp, here the rxqsl of its only record, is saved once nothing ambiguous is
    // left.
    EXPECT_EQ(accounts().at(kLogins[0]).since, "2024-05-02 11:22:33");
    // LoTW sends the confirmation of that very second again: it is stale.
    const auto second = receive();
    EXPECT_EQ(lotw_.requests().back().value("qso_qslsince"), "2024-05-02 11:22:33");
    // A stale record is left out of both counts, so repeating a download doesn't report it as
    // news.
    EXPECT_EQ(second.confirmations, 0u);
    EXPECT_EQ(second.already, 0u);
    // everything asks for the whole report; the record is then already there
    const auto whole = receive(true);
    EXPECT_EQ(lotw_.requests().back().value("qso_qslsince"), "1900-01-01");
    EXPECT_EQ(whole.already, 1u);

    // A report without records has no stamp to offer, and the saved one must survive it; otherwise
    // the next download would start from the beginning.
    lotw_.set_switches(FakeLotwSwitches{.empty_report = true});
    const auto empty = receive();
    EXPECT_EQ(empty.confirmations, 0u);
    EXPECT_EQ(accounts().at(kLogins[0]).since, "2024-05-02 11:22:33");
}

TEST_F(LotwReceiveEndToEnd, RefusalsAndBrokenDownloadsWriteNothing) {
    const Uuid id = create(contact("Q1ABC", "2024-05-01T12:00:00Z"));
    lotw_.add_account(kLogins[0], kPasswords[0]);
    // Q5ABC's report is good and would mark the contact, while Q6ABC is refused. The contact
    // staying unmarked shows that one login's failure holds back the other's changes too.
    lotw_.add_account(kLogins[1], "not what the logbook holds");
    add_account(kLogins[0], kPasswords[0]);
    add_account(kLogins[1], kPasswords[1]);
    lotw_.add(kLogins[0], FakeLotwQsl{.call = "Q1ABC",
                                      .band = "20M",
                                      .mode = "CW",
                                      .qso_date = "20240501",
                                      .time_on = "1200",
                                      .qslrdate = "20240502",
                                      .rxqsl = "2024-05-02 11:22:33"});
    // The first row sets no switch, as its failure comes from the accounts above. In the other
    // rows the error names Q5ABC or the connection, because the run already stops at the first
    // login.
    const struct {
        const char* name;
        bool maintenance_page;
        std::optional<std::size_t> cut_after;
        std::string error;
    } cases[] = {
        {"a wrong password",
         false,
         {},
         "LoTW did not accept the login Q6ABC or the password. Check them in Settings → Confirmations → LoTW."},
        {"a maintenance page",
         true,
         {},
         "LoTW did not accept the login Q5ABC or the password. Check them in Settings → Confirmations → LoTW."},
        {"a cut download", false, 200, "Cannot connect to LoTW. Try again."},
    };
    std::vector<std::string> errors;
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the switches as a whole, so nothing carries over from the row before.
        lotw_.set_switches({.maintenance_page = c.maintenance_page, .cut_after = c.cut_after});
        errors.push_back(error_of([&] { receive(); }));
        EXPECT_EQ(errors.back(), c.error);
        EXPECT_EQ(field(id, "LOTW_QSL_RCVD"), "-");
        // The stamp must stay empty too: had it advanced, the next download would pass over
        // confirmations that were never written.
        EXPECT_EQ(accounts().at(kLogins[0]).since, "");
    }
    // The messages name the login, so they are searched for passwords along with the log output.
    expect_no_password(::testing::internal::GetCapturedStderr(), errors);
}

}  // namespace
}  // namespace korvale::lotw
