// Pairing downloaded records with contacts: one table of small logbooks and
// downloads, each with the outcomes it must give.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "confirmation_match/match.hpp"

namespace korvale::confirmation_match {
namespace {

using Kind = MatchOutcome::Kind;

// The defaults form a 20m CW contact of station SP5ABC, so a case spells out just the values it
// varies. The submode is left unset; a case that needs one sets it afterwards.
model::Qso qso(std::string call, std::string start, std::string band = "20m", std::string mode = "CW",
               std::string station = "SP5ABC") {
    model::Qso q;
    q.station_callsign = std::move(station);
    q.call = std::move(call);
    q.start_utc = std::move(start);
    q.band = std::move(band);
    q.mode = std::move(mode);
    return q;
}

// Puts every time on one day, so distances can be read off the clock: at("12:30:00") gives
// 2024-05-01T12:30:00Z. The argument must be a full hh:mm:ss.
std::string at(const char* hms) { return std::string("2024-05-01T") + hms + "Z"; }

std::vector<MatchingContact> contacts_of(std::vector<model::Qso> log) {
    std::vector<MatchingContact> out;
    // Ids are new on each run, so expected outcomes name contacts by their position in the log,
    // which this loop keeps. The single head digest is the same for all contacts.
    for (model::Qso& q : log) out.push_back({new_uuid_v4(), {std::string(64, 'a')}, std::move(q)});
    return out;
}

// A default-constructed outcome stands for unpaired, so these cases rest on the defaults of
// MatchOutcome.
MatchOutcome unpaired() { return {}; }
// The contact is a position in the log. The level defaults to strict, so a pairing through the
// base callsign has to be stated as relaxed in its case.
MatchOutcome matched(std::size_t contact, KeyLevel level = KeyLevel::strict) {
    return {Kind::matched, contact, level, {}, 0};
}
// The total counts the tied contacts, also those cut from the list: twelve tied give ten positions
// and a total of 12. Contact 0 and the strict level are fillers here, kept even for records such
// as Q1ABC/P that reach the contact through the base callsign.
MatchOutcome candidates(std::vector<std::size_t> positions, std::size_t total) {
    return {Kind::candidates, 0, KeyLevel::strict, std::move(positions), total};
}

// The window is in seconds: with 1800, a record at 12:30:00 still reaches a contact at 12:00:00
// and one at 12:30:01 does not. The expected list holds one outcome per record, in record order.
struct Case {
    const char* name;
    std::vector<model::Qso> log;
    std::vector<DownloadedRecord> records;
    std::int64_t window;
    std::vector<MatchOutcome> expected;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is shown by its name and
// not as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Odd positions hold 11:50:00 and even ones 12:10:00, each 600 seconds from a record at 12:00:00.
// Ordered by time and then position they run 1, 3, 5, 7, 9, 11, 0, 2, 4, 6, 8, 10, and a list of
// ten drops 8 and 10.
std::vector<model::Qso> twelve_tied(std::string mode = "CW") {
    // six before and six after the record, interleaved in the log so that
    // the list is ordered by time before position
    std::vector<model::Qso> log;
    for (int i = 0; i < 6; ++i) {
        log.push_back(qso("Q1ABC", at("12:10:00"), "20m", mode));
        log.push_back(qso("Q1ABC", at("11:50:00"), "20m", mode));
    }
    return log;
}

// A record given without a flag has a whole-second start; true marks a minute-only one. Such a
// record at 12:00:00 covers 12:00:00 to 12:00:59, and distance is counted from the nearer end.
// With a window of 3600, contacts at 11:00:00 and 13:00:59 are both exactly 3600 seconds away and
// tie, while 13:01:00 is 3601 away and drops out. A contact at 12:00:45 lies within the minute, at
// distance zero, and wins.
const Case kCases[] = {
    {"the same start pairs", {qso("Q1ABC", at("12:00:00"))}, {{qso("Q1ABC", at("12:00:00"))}}, 1800, {matched(0)}},
    {"the window's end is inside",
     {qso("Q1ABC", at("12:00:00"))},
     {{qso("Q1ABC", at("12:30:00"))}},
     1800,
     {matched(0)}},
    {"one second past the window is unpaired",
     {qso("Q1ABC", at("12:00:00"))},
     {{qso("Q1ABC", at("12:30:01"))}},
     1800,
     {unpaired()}},
    {"the nearest contact wins",
     {qso("Q1ABC", at("11:40:00")), qso("Q1ABC", at("12:04:00")), qso("Q1ABC", at("12:20:00"))},
     {{qso("Q1ABC", at("12:00:00"))}},
     1800,
     {matched(1)}},
    {"a minute-only record covers its minute",
     {qso("Q1ABC", at("11:00:00")), qso("Q1ABC", at("13:00:59")), qso("Q1ABC", at("12:00:45"))},
     {{qso("Q1ABC", at("12:00:00")), true}},
     3600,
     {matched(2)}},
    {"a minute-only record's window runs from its minute's ends",
     {qso("Q1ABC", at("11:00:00")), qso("Q1ABC", at("13:00:59")), qso("Q1ABC", at("13:01:00"))},
     {{qso("Q1ABC", at("12:00:00")), true}},
     3600,
     {candidates({0, 1}, 2)}},
    {"another band is unpaired",
     {qso("Q1ABC", at("12:00:00"), "40m")},
     {{qso("Q1ABC", at("12:00:00"))}},
     1800,
     {unpaired()}},
    {"another mode group is unpaired",
     {qso("Q1ABC", at("12:00:00"), "20m", "SSB")},
     {{qso("Q1ABC", at("12:00:00"))}},
     1800,
     {unpaired()}},
    {"band and call are compared normalized, the mode by its group, submode first",
     {qso("Q1ABC", at("12:00:00"), "20m", "FT8")},
     {{[] {
         // Every field differs from the contact in form and still gives a strict match: the spaces
         // and case go, SP5ABC/P is reduced to SP5ABC, and the submode FT4 falls in the same mode
         // group as the logged FT8. The mode MFSK is not consulted while a submode is present.
         model::Qso q = qso(" q1abc ", at("12:00:00"), " 20M", "MFSK", "SP5ABC/P");
         q.submode = "FT4";
         return q;
     }()}},
     1800,
     {matched(0)}},
    {"each contact is keyed by its own station, however the log mixes them",
     {qso("Q1ABC", at("12:00:00"), "20m", "CW", "SP5XYZ"), qso("Q1ABC", at("12:10:00"), "20m", "CW", "sp5abc/p"),
      qso("Q1ABC", at("12:01:00"), "20m", "CW", "SP5XYZ")},
     {{qso("Q1ABC", at("12:00:00"))}, {qso("Q1ABC", at("12:00:00"), "20m", "CW", "SP5XYZ/M")}},
     1800,
     {matched(1), matched(0)}},
    {"a portable call pairs through the base callsign",
     {qso("Q1ABC/P", at("12:00:00"))},
     {{qso("Q1ABC", at("12:05:00"))}},
     1800,
     {matched(0, KeyLevel::relaxed)}},
    {"a prefixed call pairs through the base callsign",
     {qso("Q8/Q1ABC", at("12:00:00"))},
     {{qso("Q1ABC", at("12:00:00"))}},
     1800,
     {matched(0, KeyLevel::relaxed)}},
    {"the relaxed level is tried only when the strict one finds nothing",
     {qso("Q1ABC/P", at("12:00:00")), qso("Q1ABC", at("12:25:00"))},
     {{qso("Q1ABC", at("12:00:00"))}},
     1800,
     {matched(1)}},
    {"two contacts at one distance are candidates",
     {qso("Q1ABC", at("11:55:00")), qso("Q1ABC", at("12:05:00"))},
     {{qso("Q1ABC", at("12:00:00"))}},
     1800,
     {candidates({0, 1}, 2)}},
    {"twelve tied keep the first ten by time, then position",
     twelve_tied(),
     {{qso("Q1ABC", at("12:00:00"))}},
     1800,
     {candidates({1, 3, 5, 7, 9, 11, 0, 2, 4, 6}, 12)}},
    {"two copies of one card both pair",
     {qso("Q1ABC", at("12:00:00"))},
     {{qso("Q1ABC", at("12:01:00"))}, {qso("Q1ABC", at("12:01:00"))}},
     1800,
     {matched(0), matched(0)}},
    {"two different records equally near one contact are both left to the user",
     {qso("Q1ABC", at("12:00:00"))},
     {{qso("Q1ABC/P", at("12:05:00"))}, {qso("Q1ABC/M", at("11:55:00"))}},
     1800,
     {candidates({0}, 1), candidates({0}, 1)}},
    {"the nearer of two records takes the contact, the other is left with it",
     {qso("Q1ABC", at("12:00:00"))},
     {{qso("Q1ABC/P", at("12:09:00"))}, {qso("Q1ABC/M", at("12:02:00"))}},
     1800,
     {candidates({0}, 1), matched(0, KeyLevel::relaxed)}},
    {"a whole-second record beats a minute-only one at the same distance",
     {qso("Q1ABC", at("12:00:30"))},
     {{qso("Q1ABC/P", at("12:00:00")), true}, {qso("Q1ABC/M", at("12:00:30"))}},
     1800,
     {candidates({0}, 1), matched(0, KeyLevel::relaxed)}},
    {"a record whose start does not read is unpaired",
     {qso("Q1ABC", at("12:00:00"))},
     {{qso("Q1ABC", "2024-05-01 noon")}},
     1800,
     {unpaired()}},
    {"a contact whose start does not read never is a candidate",
     {qso("Q1ABC", "yesterday"), qso("Q1ABC", at("12:10:00"))},
     {{qso("Q1ABC", at("12:00:00"))}},
     1800,
     {matched(1)}},
    {"no contacts", {}, {{qso("Q1ABC", at("12:00:00"))}}, 1800, {unpaired()}},
};

class Matching : public ::testing::TestWithParam<Case> {};

// The whole outcome list is compared at once, because records compete for contacts and the result
// of one can depend on the others in the call.
TEST_P(Matching, GivesTheOutcomes) {
    const Case& c = GetParam();
    const auto contacts = contacts_of(c.log);
    EXPECT_EQ(match_lotw_records(c.records, contacts, c.window), c.expected);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and the names must
// be unique. Two case names that differ only in punctuation would become the same name and be
// refused.
INSTANTIATE_TEST_SUITE_P(Cases, Matching, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // The cast matters because std::isalnum is undefined for a negative char.
    for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// The key parts are station, call, band and mode group. The station is cut to its base callsign at
// both levels; the contact's call keeps its prefix and suffix at the strict level and loses them
// at the relaxed one.
TEST(MatchingKey, LotwKeyLevels) {
    model::Qso q = qso(" q8/q1abc/p ", at("12:00:00"), " 20M ", "SSB", "sp5abc/p");
    EXPECT_EQ(lotw_record_key(q, KeyLevel::strict), (RecordKey{"SP5ABC", "Q8/Q1ABC/P", "20m", "PHONE"}));
    EXPECT_EQ(lotw_record_key(q, KeyLevel::relaxed), (RecordKey{"SP5ABC", "Q1ABC", "20m", "PHONE"}));
    q.submode = "  ";
    EXPECT_EQ(lotw_record_key(q, KeyLevel::strict)[3], "PHONE");  // a blank submode falls back to the mode
}

TEST(MatchingKey, TheCallersKeyDecides) {
    // a key that ignores the band pairs across bands
    const auto contacts = contacts_of({qso("Q1ABC", at("12:00:00"), "40m")});
    const std::vector<DownloadedRecord> records{{qso("Q1ABC", at("12:00:00"))}};
    // The key function ignores the level it is given, so the pairing is already found at the
    // strict level and the outcome is reported as strict.
    const auto outcomes = match_records(records, contacts, 60, [](const model::Qso& q, KeyLevel) {
        return RecordKey{q.station_callsign, q.call, "", ""};
    });
    EXPECT_EQ(outcomes, std::vector<MatchOutcome>{matched(0)});
}

// Of the six views only the first and the last give a contact. The others are deleted, in
// conflict, without variants, or hold nothing but a delete change.
TEST(CollectMatchingContacts, KeepsLiveViewsThatHoldAContactInOrder) {
    auto view = [](bool deleted, bool conflict, std::vector<model::Change> changes) {
        model::QsoView v{new_uuid_v4(), deleted, conflict, {}, {}};
        char digit = '1';
        // Digests are numbered by position, sixty-four times '1' and then '2', so the expected
        // heads can be written out below.
        for (model::Change& c : changes) v.variants.push_back({std::string(64, digit++), new_uuid_v4(), std::move(c)});
        return v;
    };
    const model::Qso a = qso("Q1AAA", at("12:00:00")), b = qso("Q1BBB", at("12:00:00"));
    const std::vector<model::QsoView> views{
        view(false, false, {model::put_change(a)}),
        view(true, false, {model::put_change(b)}),
        view(false, true, {model::put_change(b), model::put_change(a)}),
        view(false, false, {}),
        view(false, false, {model::delete_change()}),
        view(false, false, {model::restore_change(b), model::put_change(a)}),
    };
    const auto contacts = collect_matching_contacts(views);
    ASSERT_EQ(contacts.size(), 2u);
    EXPECT_EQ(contacts[0], (MatchingContact{views[0].id, {std::string(64, '1')}, a}));
    // Both variants are listed as heads, but the contact's fields come from the first one, b.
    EXPECT_EQ(contacts[1], (MatchingContact{views[5].id, {std::string(64, '1'), std::string(64, '2')}, b}));

    // The overload for shared views must give the same contacts; the copies keep their ids, so the
    // results compare equal.
    std::vector<model::SharedView> shared;
    for (const model::QsoView& v : views) shared.push_back(std::make_shared<const model::QsoView>(v));
    EXPECT_EQ(collect_matching_contacts(shared), contacts);
}

TEST(AmbiguousReviewRow, TheRecordsOwnValuesAndACandidateRowEach) {
    const auto contacts = contacts_of(twelve_tied("DATA"));
    // The padded call and band and the portable station still key to the logged contacts, and FT8
    // puts the record in their DATA group. The review row must then show these raw values, not the
    // normalized ones.
    model::Qso record = qso(" Q1ABC", at("12:00:00"), "20M ", "MFSK", "SP5ABC/P");
    record.submode = "FT8";
    const std::vector<DownloadedRecord> records{{record}};
    const MatchOutcome outcome = match_lotw_records(records, contacts, 1800).front();
    const auto row = ambiguous_review_row(record, outcome.candidates, outcome.total, contacts);
    EXPECT_EQ(row.station, "SP5ABC/P");
    EXPECT_EQ(row.call, " Q1ABC");
    EXPECT_EQ(row.band, "20M ");
    EXPECT_EQ(row.mode, "MFSK");
    // The total stays 12 although only ten rows are listed, so a reader of the row can tell that
    // the list was cut.
    EXPECT_EQ(row.candidates_total, 12u);
    ASSERT_EQ(row.candidates.size(), 10u);
    // Rows follow the order of the outcome's positions: the first is position 1 at 11:50:00 and
    // the tenth is position 6 at 12:10:00.
    EXPECT_EQ(row.candidates[0], (confirmations::CandidateRow{contacts[1].id, "Q1ABC", at("11:50:00"), "20m", "DATA"}));
    EXPECT_EQ(row.candidates[9].id, contacts[6].id);
}

}  // namespace
}  // namespace korvale::confirmation_match
