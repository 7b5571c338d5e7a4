// The export worked out in memory: which views become files, issues or
// exclusions, how groups are named, the limits, and that the same inputs
// give the same package.
#include <gtest/gtest.h>

#include "adif/writer.hpp"
#include "base/hash.hpp"
#include "export/prepare.hpp"
#include "export/support.hpp"
#include "json/json.hpp"
#include "model/qso_json.hpp"
#include "support/error_of.hpp"

namespace korvale::exports {
namespace {

using namespace testing;
using testing_support::error_of;
using testing_support::read_error_of;

// The creation moment is passed in rather than read from a clock, so whole files can be compared
// byte for byte. The manifest shows it as 2024-06-01T12:00:00+00:00 and the ADIF header as
// 20240601 120000.
constexpr std::string_view kCreated = "2024-06-01T12:00:00Z";
const Uuid kCollection = id_no(500);

// Leaves the view limit and the thread count at their defaults. The rule text comes last, so a
// test that brings its own rules must also name the recipe and the selection.
PreparedExport prepare(const std::vector<model::QsoView>& views, std::string_view recipe = "by-station",
                       const model::ExportSelection& selection = {}, std::string_view rules = kBuiltInRecipes) {
    return prepare_export_files(yaml_source(rules), recipe, selection, kCollection, views, kCreated);
}

// The views come in as ids 3, 1, 2, and two separate orders are checked: sources go by id,
// contacts inside a file by start time. Grouping by station gives two files, N0CALL before SP5ABC.
TEST(PrepareExport, SplitsByStationAndRecordsWhatWentIn) {
    model::Qso a = contact("SP5ABC", "DL1AA", "2024-05-02T10:00:00Z");
    a.fields["APP_KORVALE_ACTIVITY_ID"] = "act-1";
    a.fields["NAME"] = "Hans";
    const std::vector<model::QsoView> views = {
        live_view(id_no(3), a),
        live_view(id_no(1), contact("SP5ABC", "OK1AB", "2024-05-01T10:00:00Z")),
        live_view(id_no(2), contact("N0CALL", "W1AW", "2024-05-01T11:00:00Z")),
    };
    const PreparedExport p = prepare(views);
    const model::Manifest& m = p.manifest;
    EXPECT_EQ(m.format, "korvale.export/1");
    EXPECT_EQ(m.engine, "darered-export/1");
    EXPECT_EQ(m.created_at, "2024-06-01T12:00:00+00:00");
    EXPECT_EQ(m.trust, "local definition explicitly selected by operator");
    EXPECT_EQ(m.collection, kCollection);
    EXPECT_TRUE(m.ready);
    ASSERT_EQ(m.sources.size(), 3u);
    EXPECT_EQ(m.sources[0].id, id_no(1));  // in id order
    // The source digest is taken over the contact with its APP_KORVALE_ field still in place,
    // although the written file drops that field.
    EXPECT_EQ(m.sources[2].qso_digest, json::digest_of(a));
    // The input digest follows from the source records alone, so neither the package's id nor its
    // creation time enters it.
    EXPECT_EQ(m.input_digest, json::digest_of(m.sources));
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0].name, "N0CALL.adi");
    EXPECT_EQ(m.files[1].name, "SP5ABC.adi");
    EXPECT_EQ(m.files[1].source_ids, (std::vector<Uuid>{id_no(1), id_no(3)}));  // by start time
    // The file name is the key that joins a manifest entry to its bytes, and the digest covers
    // exactly those bytes.
    for (const auto& f : m.files) EXPECT_EQ(f.digest, sha256_hex(p.contents.at(f.name)));
    const std::string& text = p.contents.at("SP5ABC.adi");
    EXPECT_NE(text.find("<CREATED_TIMESTAMP:15>20240601 120000"), std::string::npos);
    EXPECT_NE(text.find("<NAME:4>Hans"), std::string::npos);
    EXPECT_EQ(text.find("APP_KORVALE_"), std::string::npos);  // internal metadata never leaves
}

// The bytes of a small package, pinned: a change in how the files, the
// contacts' digests or the source records are worked out must not change
// what a package holds. One contact has two variants given out of order, one
// internal metadata to drop and an end time.
// A band filter takes a band however it or the contact writes it; the
// contact keeps its own spelling in the file.
TEST(PrepareExport, BandFilterIgnoresTheCaseOfBands) {
    std::vector<model::QsoView> views;
    // Each accepted band appears in both spellings while the filter names it in one: 20m must also
    // take 20M, and 40M must also take 40m. The four matches are ids 1 to 4, and 80m is left as
    // the single exclusion.
    const char* bands[] = {"20m", "20M", "40m", "40M", "80m"};
    for (unsigned i = 0; i < 5; ++i) {
        model::Qso q =
            contact("SP5ABC", "DL" + std::to_string(i) + "AA", "2024-05-0" + std::to_string(i + 1) + "T10:00:00Z");
        q.band = bands[i];
        views.push_back(live_view(id_no(i + 1), q));
    }
    model::ExportSelection selection;
    selection.filter.bands = {"20m", "40M"};
    const model::Manifest m = prepare(views, "by-station", selection).manifest;
    ASSERT_EQ(m.files.size(), 1u);
    EXPECT_EQ(m.files[0].source_ids, (std::vector<Uuid>{id_no(1), id_no(2), id_no(3), id_no(4)}));
    EXPECT_EQ(m.excluded, 1u);
    EXPECT_NE(prepare(views, "by-station", selection).contents.at("SP5ABC.adi").find("<BAND:3>20M"), std::string::npos);
}

TEST(PrepareExport, SmallPackageKeepsItsBytes) {
    model::Qso a = contact("SP5ABC", "DL1AA", "2024-05-02T10:00:00Z");
    a.fields["APP_KORVALE_ACTIVITY_ID"] = "act-1";
    a.fields["NAME"] = "Hans";
    a.end_utc = "2024-05-02T10:05:30Z";
    a.frequency_hz = 14074000;
    model::QsoView two_heads = live_view(id_no(2), a);
    // The second head goes in front, so the view holds c before a while the manifest must list a
    // before c. Both variants carry the same contact and the conflict flag stays unset, so the
    // contact is still written, once.
    two_heads.variants.insert(two_heads.variants.begin(), variant(model::put_change(a), 'c'));
    const std::vector<model::QsoView> views = {
        two_heads,
        live_view(id_no(1), contact("N0CALL", "W1AW", "2024-05-01T11:00:00Z")),
    };
    const PreparedExport p = prepare(views);
    ASSERT_EQ(p.manifest.files.size(), 2u);
    // The frequency in hertz becomes megahertz without trailing zeros, 14074000 to 14.074, and the
    // end time is split into QSO_DATE_OFF and TIME_OFF. The number in each tag is the length of
    // its value, so any change of spelling moves it too.
    EXPECT_EQ(p.contents.at("SP5ABC.adi"),
              "ADIF export from Korvale\n"
              "<ADIF_VER:5>3.1.5<PROGRAMID:7>Korvale<CREATED_TIMESTAMP:15>20240601 120000<EOH>\n"
              "<CALL:5>DL1AA<STATION_CALLSIGN:6>SP5ABC<OPERATOR:6>SP5ABC<QSO_DATE:8>20240502<TIME_ON:6>100000"
              "<QSO_DATE_OFF:8>20240502<TIME_OFF:6>100530<BAND:3>20m<MODE:2>CW<FREQ:6>14.074<GRIDSQUARE:4>JO91"
              "<NAME:4>Hans<EOR>\n");
    // N0CALL.adi is not spelled out here, so this digest is what pins its bytes.
    EXPECT_EQ(p.manifest.files[0].digest, "873d6b724f6314950b2773a546e503a61818c4bf6fb7eacf3f7b5a901c641bc4");
    EXPECT_EQ(p.manifest.files[1].digest, "baf00d0086a34e32bd31f1c898324f57f82df27cdbbf44f729ddb27ff7698fb4");
    ASSERT_EQ(p.manifest.sources.size(), 2u);
    const auto& heads = p.manifest.sources[1].heads;
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[0], std::string(64, 'a'));
    EXPECT_EQ(heads[1], std::string(64, 'c'));
    EXPECT_EQ(p.manifest.sources[0].qso_digest, "fb0c0ee1c74bcb2854d16bbb1b3b6976a823d8d0e42619a44b84cd39aeb017ef");
    EXPECT_EQ(p.manifest.sources[1].qso_digest, "3be46f060c583a0d22e03aad0a64c62f017353d796a1725cf112ab4844666881");
    EXPECT_EQ(p.manifest.input_digest, "f366dd172df09f4b235e625a4da5100f5a087d74a59854211aad7e7f5c6225c7");
}

// Files long enough to be written in several pieces, their contacts given
// out of start order and the stations taking turns: each file is what the
// ADIF writer makes of its contacts in start order, whole. One station
// holds four contacts in five, several MiB of them, so that its file is
// hashed while it is still being copied; the other's is short.
TEST(PrepareExport, LongFilesAreTheWholeFileOfTheirContactsInStartOrder) {
    constexpr unsigned kCount = 5000;
    const std::string remark(600, 'r');
    std::vector<model::QsoView> views;
    std::vector<std::vector<model::Qso>> by_station(2);
    for (unsigned i = 0; i < kCount; ++i) {
        // 7919 shares no factor with 5000, so the remainders do not repeat. Contact 1 gets minute
        // 2919, which is 2024-05-03T00:39, and contact 2 gets minute 838, which is
        // 2024-05-01T13:58. Distinct starts leave no ties, so the expected order is fully fixed.
        const unsigned minute = (i * 7919) % kCount;  // every minute once, in no order
        char start[32];
        std::snprintf(start, sizeof start, "2024-05-%02uT%02u:%02u:00Z", 1 + minute / 1440, minute / 60 % 24,
                      minute % 60);
        // Minutes divisible by five give SP5ABC 1000 contacts and N0CALL 4000. The long remark
        // goes to N0CALL alone, which makes about 2.4 MB of remarks in that file.
        const bool second = minute % 5 == 0;
        model::Qso q = contact(second ? "SP5ABC" : "N0CALL", "DL" + std::to_string(i) + "AA", start);
        if (!second) q.comment = remark + std::to_string(i);
        views.push_back(live_view(id_no(i + 1), q));
        by_station[second].push_back(std::move(q));
    }
    for (auto& contacts : by_station)
        std::sort(contacts.begin(), contacts.end(),
                  [](const model::Qso& a, const model::Qso& b) { return a.start_utc < b.start_utc; });
    // The result must not depend on how many threads share the work. The view limit is spelled out
    // here only because the thread option comes after it in the argument list.
    for (const unsigned workers : {1U, 2U, 3U, 4U}) {
        const PreparedExport p = prepare_export_files(yaml_source(kBuiltInRecipes), "by-station", {}, kCollection,
                                                      views, kCreated, kViewLimit, {.threads = workers});
        ASSERT_EQ(p.manifest.files.size(), 2u);
        // One index serves both lists because by_station[0] holds N0CALL, whose file also comes
        // first in the manifest. Other station calls could break that pairing.
        for (std::size_t f = 0; f < 2; ++f) {
            const model::ExportFile& file = p.manifest.files[f];
            EXPECT_EQ(file.records, by_station[f].size()) << workers;
            EXPECT_EQ(file.source_ids.size(), by_station[f].size()) << workers;
            const std::string& text = p.contents.at(file.name);
            // The expected text comes from one call over all the station's contacts, so a header
            // repeated, or a contact lost or doubled where two pieces meet, would show as a
            // difference.
            EXPECT_EQ(text, adif::write_adif(by_station[f], "20240601 120000")) << file.name << " " << workers;
            EXPECT_EQ(file.digest, sha256_hex(text)) << workers;
        }
        EXPECT_EQ(p.manifest.input_digest, json::digest_of(p.manifest.sources));
    }
    // The views' order in memory changes nothing, whether it is none, the
    // reverse of the start order, the start order itself or nearly that.
    const std::vector<model::QsoView> reversed(views.rbegin(), views.rend());
    // Comparing the start texts is enough to sort by time, since all of them have the same width
    // and end in Z.
    const std::vector<model::QsoView> by_start = [&] {
        std::vector<model::QsoView> sorted = views;
        std::sort(sorted.begin(), sorted.end(), [](const model::QsoView& x, const model::QsoView& y) {
            return x.variants.front().change.contact()->start_utc < y.variants.front().change.contact()->start_utc;
        });
        return sorted;
    }();
    const std::vector<model::QsoView> nearly = [&] {
        std::vector<model::QsoView> swapped = by_start;
        // Neighbours trade places at every 97th position, and the next line swaps two contacts 30
        // places apart, so a shortcut for sorted input cannot pass by looking at adjacent pairs
        // alone.
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 97) std::swap(swapped[i], swapped[i + 1]);
        std::swap(swapped[10], swapped[40]);
        return swapped;
    }();
    const PreparedExport a = prepare(views);
    for (const auto* order : {&reversed, &by_start, &nearly}) {
        const PreparedExport b = prepare(*order);
        // The parts are compared one by one because the manifests as a whole differ in their ids.
        EXPECT_EQ(a.contents, b.contents);
        EXPECT_EQ(a.manifest.files, b.manifest.files);
        EXPECT_EQ(a.manifest.sources, b.manifest.sources);
    }
}

TEST(PrepareExport, SameInputsGiveTheSamePackageUnderANewId) {
    const std::vector<model::QsoView> views = {live_view(id_no(1), contact("SP5ABC", "OK1AB", "2024-05-01T10:00:00Z"))};
    const PreparedExport a = prepare(views), b = prepare(views);
    // The id names one preparation, not its content. Whoever wants to know whether two packages
    // hold the same thing must compare the digests.
    EXPECT_NE(a.manifest.id, b.manifest.id);
    EXPECT_EQ(a.contents, b.contents);
    EXPECT_EQ(a.manifest.files, b.manifest.files);
    EXPECT_EQ(a.manifest.input_digest, b.manifest.input_digest);
}

TEST(PrepareExport, IssuesAndExclusionsByStateOfTheView) {
    model::QsoView conflict = live_view(id_no(2), contact("SP5ABC", "OK1AB", "2024-05-01T10:00:00Z"));
    conflict.conflict = true;
    // The two variants disagree on the station, so a station filter has to look at each variant
    // and not just the first. Reading the first alone would count this view as excluded and hide
    // the conflict.
    conflict.variants.push_back(variant(model::put_change(contact("N0CALL", "OK1AB", "2024-05-01T10:00:00Z")), 'b'));
    model::QsoView deleted = live_view(id_no(3), contact("SP5ABC", "OK1AC", "2024-05-01T10:00:00Z"));
    deleted.deleted = true;
    model::Qso no_grid = contact("SP5ABC", "OK1AD", "2024-05-01T10:00:00Z");
    no_grid.gridsquare.clear();
    const std::vector<model::QsoView> views = {live_view(id_no(1), contact("SP5ABC", "OK1AA", "2024-05-01T10:00:00Z")),
                                               conflict, deleted, live_view(id_no(4), no_grid)};

    // Only N0CALL: the conflict reaches it through its second variant.
    model::ExportSelection n0call;
    n0call.station_callsign = "N0CALL";
    const model::Manifest by_filter = prepare(views, "by-reference", n0call, kReferenceRecipe).manifest;
    ASSERT_EQ(by_filter.issues.size(), 1u);
    EXPECT_EQ(by_filter.issues[0].reason, "unresolved conflict");
    EXPECT_EQ(by_filter.excluded, 3u);  // the deleted one without an issue
    EXPECT_FALSE(by_filter.ready);

    model::ExportSelection by_ids;
    // The ids are out of order, leave out the conflict (2) and include one that no view has (9).
    // Naming an id turns its absence or deletion into an issue, where a plain filter passes over a
    // deleted contact in silence.
    by_ids.qso_ids = std::vector<Uuid>{id_no(9), id_no(3), id_no(4), id_no(1)};
    const model::Manifest m = prepare(views, "by-reference", by_ids, kReferenceRecipe).manifest;
    // Issues come in id order, whatever the order of the selection. A group value that a contact
    // lacks counts as missing just like a required field, and is listed after those: contact 4
    // lacks GRIDSQUARE, which the recipe requires, and local_reference, which it groups by.
    const std::vector<std::pair<Uuid, std::string>> expected = {
        {id_no(1), "missing: local_reference"},
        {id_no(3), "selected QSO was deleted"},
        {id_no(4), "missing: GRIDSQUARE, local_reference"},
        {id_no(9), "selected QSO no longer exists"},
    };
    ASSERT_EQ(m.issues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m.issues[i].id, expected[i].first);
        EXPECT_EQ(m.issues[i].reason, expected[i].second);
    }
    EXPECT_EQ(m.issues[2].call, "OK1AD");
    EXPECT_EQ(m.excluded, 1u);  // the conflict is outside the ids
    // No contact got past its issue, so nothing is recorded as having gone in. Sources list what
    // was exported, not what was asked for.
    EXPECT_TRUE(m.sources.empty());
    const std::vector<model::QsoView> reversed(views.rbegin(), views.rend());
    EXPECT_EQ(prepare(reversed, "by-reference", by_ids, kReferenceRecipe).manifest.issues, m.issues);

    model::ExportSelection none;
    // An id list that is present but empty selects nothing, while an absent one sets no limit by
    // id. Treating the two alike would export the whole logbook here. With no files the package is
    // not ready, even without issues.
    none.qso_ids = std::vector<Uuid>{};
    const model::Manifest empty = prepare(views, "by-station", none).manifest;
    EXPECT_EQ(empty.excluded, views.size());
    EXPECT_TRUE(empty.files.empty());
    EXPECT_FALSE(empty.ready);
}

TEST(PrepareExport, OneCopyPerLocalReferenceAndNumberedNames) {
    // Two local references put the one contact into two groups, and the remote reference makes no
    // group of its own. The slash in the call cannot stand in a file name and becomes a dash.
    model::Qso two = contact("N0CALL/P", "OK1AB", "2024-05-01T10:00:00Z");
    two.references = {{"POTA", "SP-0001", model::Side::local},
                      {"POTA", "SP-0002", model::Side::local},
                      {"POTA", "DL-0009", model::Side::remote}};
    const PreparedExport p = prepare({live_view(id_no(1), two)}, "by-reference", {}, kReferenceRecipe);
    std::vector<std::string> names;
    for (const auto& f : p.manifest.files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"N0CALL-P@SP-0001-20240501.adi", "N0CALL-P@SP-0002-20240501.adi"}));
    const std::string& first_copy = p.contents.at(names[0]);
    EXPECT_NE(first_copy.find("SP-0001"), std::string::npos);
    EXPECT_EQ(first_copy.find("SP-0002"), std::string::npos);  // only its own local reference
    EXPECT_NE(first_copy.find("DL-0009"), std::string::npos);  // remote ones stay
    // The contact is in two files but is a single source, so the number of sources can be smaller
    // than the sum of the files' records.
    EXPECT_EQ(p.manifest.sources.size(), 1u);
    EXPECT_EQ(p.manifest.files[1].source_ids, std::vector<Uuid>{id_no(1)});

    // Activities that slug alike: the later key in byte order gets the number.
    model::Qso slash = contact("SP5ABC", "OK1AC", "2024-05-01T11:00:00Z");
    slash.fields["APP_KORVALE_ACTIVITY_ID"] = "park/a";
    model::Qso dash = contact("SP5ABC", "OK1AD", "2024-05-01T12:00:00Z");
    dash.fields["APP_KORVALE_ACTIVITY_ID"] = "PARK-A";
    const model::Manifest m = prepare({live_view(id_no(2), slash), live_view(id_no(3), dash)}, "by-activity").manifest;
    ASSERT_EQ(m.files.size(), 2u);
    EXPECT_EQ(m.files[0].name, "SP5ABC-PARK-A-20240501.adi");
    // The group keeps its values in the order of the recipe's group_by, so index 1 is the
    // activity.
    EXPECT_EQ(m.files[0].group[1], "PARK-A");
    EXPECT_EQ(m.files[1].name, "SP5ABC-PARK-A-20240501-2.adi");
}

TEST(PrepareExport, Refusals) {
    const std::vector<model::QsoView> one = {live_view(id_no(1), contact("SP5ABC", "OK1AB", "2024-05-01T10:00:00Z"))};
    model::ExportSelection long_call;
    long_call.station_callsign = std::string(33, 'A');
    model::ExportSelection twice;
    twice.qso_ids = std::vector<Uuid>{id_no(1), id_no(1)};
    model::ExportSelection bad_time;
    bad_time.filter.start_utc = "2024-05-01T10:00:00+02:00";
    std::vector<model::QsoView> many;
    // The loop includes kViewLimit itself and so makes one view more than the limit allows.
    for (unsigned i = 0; i <= kViewLimit; ++i)
        many.push_back(live_view(id_no(i + 1), *one[0].variants[0].change.contact()));
    std::vector<model::QsoView> days;
    // One station on 257 different days, one day more than the 256 files a package may have once
    // contacts are grouped by day. The last day is 2025-01-12.
    for (unsigned i = 0; i < 257; ++i) {
        const std::int64_t day = 19844 + i;  // 2024-05-01 onwards
        days.push_back(
            live_view(id_no(i + 1), contact("SP5ABC", "OK1AB", format_date(UtcTime{day * 86400, 0}) + "T10:00:00Z")));
    }
    std::string unknown_field(kBuiltInRecipes);
    // The find stops at the first recipe, so the unknown key lands inside by-station, at the
    // indentation of its other keys. The text stays well-formed YAML and is refused for the key
    // alone.
    unknown_field.replace(unknown_field.find("    required_fields"), 0, "    colour: red\n");
    // The refusals speak the message language; the rule pack's reader keeps
    // its fixed English texts (no Polish given).
    const struct {
        std::function<void()> run;
        const char* message;
        // Left null where the text is the same in both languages.
        const char* polish = nullptr;
    } cases[] = {
        {[&] { prepare(one, "by-station", long_call); }, "invalid export scope", "nieprawidłowy zakres eksportu"},
        {[&] { prepare(one, "by-station", twice); }, "invalid QSO selection", "nieprawidłowy wybór łączności"},
        {[&] { prepare(one, "by-station", bad_time); }, "rule dates must be UTC"},
        {[&] { prepare(many); }, "export input exceeds 10000 records",
         "paczka eksportowa przyjmie najwyżej 10000 łączności — zawęź wybór"},
        {[&] { prepare(one, "BY-STATION"); }, "export recipe not found", "nie znaleziono przepisu eksportu"},
        {[&] {
             prepare({one[0], one[0]});
         },
         "duplicate input entity", "ta sama łączność dwa razy w danych eksportu"},
        {[&] { prepare(one, "by-station", {}, unknown_field); }, "invalid Darered YAML"},
    };
    for (const auto& c : cases) {
        // The language is shared by the whole process. Here 1 selects English and 0 Polish, and
        // each round ends on 0, which the checks further down and other tests count on.
        set_message_language(1);
        EXPECT_EQ(error_of(c.run), c.message);
        set_message_language(0);
        EXPECT_EQ(error_of(c.run), c.polish ? c.polish : c.message);
    }

    // Of two refusals, the one of the view first in id order is given,
    // whatever the order the views come in.
    set_message_language(1);
    const model::QsoView offset_start = live_view(id_no(2), contact("SP5ABC", "OK1AB", "2024-05-01T10:00:00+02:00"));
    const model::QsoView no_call = live_view(id_no(kViewLimit + 5), contact("SP5ABC", "", "2024-05-01T10:00:00Z"));
    // The contact without a call comes first in memory but has the higher id, so the refusal given
    // is that of id 2.
    EXPECT_EQ(error_of([&] { prepare({no_call, offset_start}); }), "start_utc must end in Z");
    std::vector<model::QsoView> past_the_limit(many.rbegin(), many.rend());
    past_the_limit.insert(past_the_limit.begin(), no_call);
    // In id order the limit is passed at view kViewLimit + 1, before the contact without a call at
    // kViewLimit + 5 has its turn, so the limit is what gets reported.
    EXPECT_EQ(error_of([&] { prepare(past_the_limit); }), "export input exceeds 10000 records");
    *std::find_if(past_the_limit.begin(), past_the_limit.end(),
                  [](const model::QsoView& v) { return v.id == id_no(2); }) = offset_start;
    // With id 2 replaced by the contact whose start has an offset, that refusal comes long before
    // the limit is reached. The limit is therefore not simply checked ahead of the contacts.
    EXPECT_EQ(error_of([&] { prepare(past_the_limit); }), "start_utc must end in Z");
    set_message_language(0);

    // The limit counts the views the selection takes in, not the logbook's.
    model::ExportSelection few;
    few.qso_ids = std::vector<Uuid>{id_no(7), id_no(kViewLimit + 1)};
    const model::Manifest taken = prepare(many, "by-station", few).manifest;
    EXPECT_TRUE(taken.ready);
    EXPECT_EQ(taken.sources.size(), 2u);
    // Of the 10001 views two are taken, which leaves 9999.
    EXPECT_EQ(taken.excluded, kViewLimit - 1);

    std::string by_day(kBuiltInRecipes);
    // The 34 characters replaced are exactly the old list with its brackets. The contacts made
    // here carry no activity, so grouping by station and day alone gives one file for each day.
    by_day.replace(by_day.find("[station_call, activity, utc_date]"), 34, "[station_call, utc_date]");
    EXPECT_EQ(error_of([&] { prepare(days, "by-activity", {}, by_day); }), "eksport przekracza 256 plików");
    // With one day gone the package sits exactly at the limit, which is still accepted.
    days.pop_back();
    EXPECT_EQ(prepare(days, "by-activity", {}, by_day).manifest.files.size(), 256u);

    // The reader's own text stands under the wrapper.
    try {
        // The table above has checked the outer message of this refusal. This looks at the full
        // text, where the reader's own words are kept.
        prepare(one, "by-station", {}, unknown_field);
    } catch (const Error& e) {
        EXPECT_NE(e.full_text().find("unknown field `colour`, expected one of `id`, `name`, `format`, `group_by`, "
                                     "`required_fields`"),
                  std::string::npos)
            << e.full_text();
    }
}

TEST(PrepareExport, ManifestTimesKeepAsFewFractionDigitsAsHoldTheMoment) {
    // The second number is nanoseconds, and fractions grow in steps of three digits: none, 3, 6 or
    // 9. So 120000 ns needs six digits and gives .000120, and 100 ns needs all nine.
    EXPECT_EQ(manifest_time({1717243200, 0}), "2024-06-01T12:00:00+00:00");
    EXPECT_EQ(manifest_time({1717243200, 500000000}), "2024-06-01T12:00:00.500+00:00");
    EXPECT_EQ(manifest_time({1717243200, 120000}), "2024-06-01T12:00:00.000120+00:00");
    EXPECT_EQ(manifest_time({1717243200, 100}), "2024-06-01T12:00:00.000000100+00:00");
}

TEST(PreparedExportJson, StoredFormReadsBackAndSkipsMembersItDoesNotKnow) {
    const PreparedExport p = prepare({live_view(id_no(1), contact("SP5ABC", "OK1AB", "2024-05-01T10:00:00Z"))});
    const std::string text = json::to_compact(p);
    EXPECT_EQ(read_prepared_export(text), p);
    std::string extra = text;
    // One unknown member goes in right after the opening brace and the next one beside the
    // manifest's format, so skipping is checked at both levels, with a nested value and a plain
    // one.
    extra.insert(1, R"("later":{"x":[1]},)");
    extra.insert(extra.find(R"("format":"korvale)"), R"("also":true,)");
    EXPECT_EQ(read_prepared_export(extra), p);
    std::string no_excluded = text;
    const auto at = no_excluded.find(R"("excluded":0,)");
    // The 13 characters include the trailing comma, so the text remains valid JSON and the refusal
    // is about the missing member, not the syntax.
    no_excluded.erase(at, 13);
    EXPECT_EQ(read_error_of([&] { read_prepared_export(no_excluded); }), "missing field `excluded`");
}

}  // namespace
}  // namespace korvale::exports
