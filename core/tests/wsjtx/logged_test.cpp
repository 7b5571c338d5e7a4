// Contacts WSJT-X logged, taken into a real founded logbook: what the
// station settings fill in and what they leave, which contacts count as
// duplicates, the country fields, and a text that stops halfway.
#include "wsjtx/logged.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logbooks/support/open_logbook.hpp"
#include "logbooks/view_queries.hpp"
#include "model/log_filter.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "support/datagrams.hpp"
#include "support/error_of.hpp"

namespace korvale::wsjtx {
namespace {

using testing::wsjtx_adif;
using testing_support::full_error_of;

// The parse result is dereferenced unchecked, so the literal has to stay a well-formed UUID. Tests
// compare its text form with the activity field written to a contact.
const model::Activity kActivity{*parse_uuid("0b8f7c2e-1d3a-4c5b-9e6f-7a8b9c0d1e2f"), "Field Day"};

// Settings shared by the tests. The operator SP5OP differs from the station callsign SP5ABC, so an
// expected value shows which of the two was used. The radio text names two radios, and no
// equipment list is set; the test that needs one adds it.
model::Operating station() {
    model::Operating op;
    op.station_callsign = "SP5ABC";
    op.operator_ = "SP5OP";
    op.my_gridsquare = "KO02md";
    op.references = {{"POTA", "PL-0001", model::Side::local}, {"SOTA", "SP/BZ-001", model::Side::local}};
    op.tx_pwr = "100";
    op.my_rig = "IC-7300, FT-991";
    op.my_antenna = "Dipole";
    op.my_city = "Warszawa";
    op.my_name = "Jan";
    op.my_country = "Poland";
    op.my_dxcc = "269";
    return op;
}

class WsjtxLogged : public logbooks::testing::OpenLogbook {
protected:
    // The base set-up runs first because s() has to give an open logbook before the settings can
    // be saved into it. No activity is made active here; a test that wants one calls activate().
    void SetUp() override {
        OpenLogbook::SetUp();
        store::save_operating(s().connection, station());
    }
    void activate() { store::put_meta(s().connection, store::meta_key::active_activity, kActivity); }

    // The live contacts, in the order stored.
    std::vector<model::Qso> contacts() {
        std::vector<model::Qso> out;
        // current_qso gives null for a view without a single current contact, such as one in the
        // trash or in conflict, so those are left out here.
        for (const auto& v : logbooks::current_qso_views(s()))
            if (const model::Qso* q = model::current_qso(v)) out.push_back(*q);
        // Tests index the result by position, and that position follows the start time. A test
        // storing several contacts gives them rising times, such as 101500 and 101600, so that [0]
        // is the earlier one.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.start_utc < b.start_utc; });
        return out;
    }
    // An absent field reads as "(none)", which keeps it apart from a field that is present but
    // blank.
    std::string field(const model::Qso& q, const char* name) {
        const auto it = q.fields.find(name);
        return it == q.fields.end() ? "(none)" : it->second;
    }
};

TEST_F(WsjtxLogged, AContactOfTheStationIsCompletedAndWhatWsjtxSentWins) {
    activate();
    // The first record brings no radio or operator of its own, while the second names both, and a
    // portable form of the station's callsign. Each number in a tag is the length of its value, so
    // SP5ABC/P needs 8; change both together.
    const std::string adif =
        wsjtx_adif("SP9XYZ", "101500") +
        wsjtx_adif("DL1ABC", "101600", "<station_callsign:8>SP5ABC/P <my_rig:4>FT-8 <operator:6>SP5XYZ");
    const LoggedContacts done = wsjtx_logged_adif_to_qso(s(), adif);
    EXPECT_EQ(done.stored, (std::vector<std::string>{"SP9XYZ \u00B7 20m \u00B7 FT8", "DL1ABC \u00B7 20m \u00B7 FT8"}));
    EXPECT_EQ(done.duplicates, 0u);

    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 2u);
    const model::Qso& first = stored[0];
    // The reader makes a contact without OPERATOR the station's own.
    EXPECT_EQ(first.operator_, "SP5ABC");
    EXPECT_EQ(first.my_gridsquare, "KO02md");
    EXPECT_EQ(first.references.size(), 2u);
    // The settings say 100, so 5 shows that a power sent in the text is not overwritten.
    EXPECT_EQ(field(first, "TX_PWR"), "5");
    // The settings hold "IC-7300, FT-991"; only the first name of such a list is written to the
    // contact.
    EXPECT_EQ(field(first, "MY_RIG"), "IC-7300");
    EXPECT_EQ(field(first, "MY_ANTENNA"), "Dipole");
    EXPECT_EQ(field(first, "MY_CITY"), "Warszawa");
    EXPECT_EQ(field(first, "MY_DXCC"), "269");
    EXPECT_EQ(field(first, "APP_KORVALE_ACTIVITY_ID"), kActivity.id.to_string());
    EXPECT_EQ(field(first, "APP_KORVALE_ACTIVITY_NAME"), "Field Day");
    // The other station's country, from its callsign.
    EXPECT_EQ(field(first, "DXCC"), "269");
    EXPECT_EQ(field(first, "CONT"), "EU");
    EXPECT_EQ(field(first, "CQZ"), "15");

    // Same main callsign: completed; its own operator and radio stay.
    const model::Qso& second = stored[1];
    EXPECT_EQ(second.station_callsign, "SP5ABC/P");
    EXPECT_EQ(second.operator_, "SP5XYZ");
    EXPECT_EQ(field(second, "MY_RIG"), "FT-8");
    EXPECT_EQ(field(second, "MY_CITY"), "Warszawa");
    EXPECT_EQ(field(second, "DXCC"), "230");
}

TEST_F(WsjtxLogged, AContactOfAnotherStationTakesNothingFromTheSettings) {
    activate();
    // SQ9ABC is not the callsign in the settings, so the completing step has to pass this contact
    // by, even though an activity is active.
    const std::string adif = wsjtx_adif("SP9XYZ", "101500", "<station_callsign:6>SQ9ABC");
    EXPECT_EQ(wsjtx_logged_adif_to_qso(s(), adif).stored.size(), 1u);
    const model::Qso q = contacts().at(0);
    EXPECT_EQ(q.operator_, "SQ9ABC");
    EXPECT_TRUE(q.my_gridsquare.empty());
    EXPECT_TRUE(q.references.empty());
    for (const char* name : {"TX_PWR", "MY_RIG", "MY_CITY", "APP_KORVALE_ACTIVITY_ID"})
        EXPECT_EQ(field(q, name), "(none)") << name;
    // The country fields come from the worked callsign and not from the settings, so a contact of
    // another station gets them too.
    EXPECT_EQ(field(q, "DXCC"), "269");
}

TEST_F(WsjtxLogged, WithoutAnActivityNoActivityFieldIsWritten) {
    wsjtx_logged_adif_to_qso(s(), wsjtx_adif("SP9XYZ", "101500", "<station_callsign:6>SP5ABC"));
    const model::Qso q = contacts().at(0);
    EXPECT_EQ(field(q, "APP_KORVALE_ACTIVITY_ID"), "(none)");
    // The other settings still fill in, so it is only the missing activity that leaves its field
    // out.
    EXPECT_EQ(field(q, "TX_PWR"), "100");
}

TEST_F(WsjtxLogged, InEquipmentModeTheRadioNamedPicksItsPowerAndAntenna) {
    model::Operating op = station();
    // Each entry is a radio, its power and its antennas with the bands they serve. On 20m the
    // IC-705 can only give EFHW, because its Loop serves 40m alone.
    op.equipment = {{"IC-7300", "100", {{"Beam", {"20m"}}, {"Vertical", {"40m"}}}},
                    {"IC-705", "10", {{"EFHW", {"20m", "40m"}}, {"Loop", {"40m"}}}}};
    op.my_rig = "IC-7300";
    op.my_antenna = "Beam";
    op.tx_pwr = "100";
    // Replaces the settings saved by SetUp, so it has to come before the contacts are taken in.
    store::save_operating(s().connection, op);
    const std::string adif = wsjtx_adif("SP9XYZ", "101500", "<station_callsign:6>SP5ABC <my_rig:6>ic-705") +
                             wsjtx_adif("SP9ABC", "101600", "<station_callsign:6>SP5ABC");
    wsjtx_logged_adif_to_qso(s(), adif);
    const auto stored = contacts();
    ASSERT_EQ(stored.size(), 2u);
    // "ic-705" finds the entry "IC-705" whatever the case, yet the contact keeps the spelling it
    // was sent with. Power and antenna then come from that entry: 10 and EFHW, not the 100 and
    // Beam of the selected radio.
    EXPECT_EQ(field(stored[0], "MY_RIG"), "ic-705");
    EXPECT_EQ(field(stored[0], "TX_PWR"), "10");
    EXPECT_EQ(field(stored[0], "MY_ANTENNA"), "EFHW");
    // This record names no radio, so the selected one is used with its own power and antenna.
    EXPECT_EQ(field(stored[1], "MY_RIG"), "IC-7300");
    EXPECT_EQ(field(stored[1], "TX_PWR"), "100");
    EXPECT_EQ(field(stored[1], "MY_ANTENNA"), "Beam");
}

TEST_F(WsjtxLogged, DuplicatesByStationCallBandModeAndStart) {
    const std::string once = wsjtx_adif("SP9XYZ", "101500");
    // The same record twice in one text: the second is checked against the first, which is already
    // counted by then, giving one stored and one duplicate.
    LoggedContacts done = wsjtx_logged_adif_to_qso(s(), once + once);
    EXPECT_EQ(done.stored.size(), 1u);
    EXPECT_EQ(done.duplicates, 1u);

    std::string band_case = once;
    // 11 is the length of "<band:3>20m". Should the helper stop writing that tag, find would
    // return npos and replace would throw.
    band_case.replace(band_case.find("<band:3>20m"), 11, "<band:3>20M");
    done = wsjtx_logged_adif_to_qso(s(), band_case);
    EXPECT_EQ(done.stored.size(), 0u);
    EXPECT_EQ(done.duplicates, 1u);

    // A minute's seconds apart is another contact.
    done = wsjtx_logged_adif_to_qso(s(), wsjtx_adif("SP9XYZ", "101501"));
    EXPECT_EQ(done.stored.size(), 1u);
    EXPECT_EQ(contacts().size(), 2u);
}

TEST_F(WsjtxLogged, AContactInTheTrashOrInConflictKeepsNoNewOneOut) {
    const std::string adif = wsjtx_adif("SP9XYZ", "101500");
    wsjtx_logged_adif_to_qso(s(), adif);
    const Uuid trashed = logbooks::current_qso_views(s()).at(0).id;
    // The change is written on top of the contact's current heads, which makes the deletion the
    // current state rather than one side of a conflict.
    logbooks::write_qso_change(s(), trashed, model::delete_change(), heads(trashed));
    // The identical contact is stored again, since the one in the trash doesn't count as a
    // duplicate.
    EXPECT_EQ(wsjtx_logged_adif_to_qso(s(), adif).stored.size(), 1u);

    // The one just stored, edited here and by a second device at once.
    Uuid live;
    // The logbook now holds the trashed contact and the new one, and only the new one has a
    // current contact to return.
    for (const auto& v : logbooks::current_qso_views(s()))
        if (model::current_qso(v)) live = v.id;
    // Taken before either edit, because both edits must name this same head as their parent. Read
    // again after the first write, it would put the second edit on top of the first, and no
    // conflict would arise.
    const std::string head = heads(live).front();
    model::Qso ours = *model::current_qso(logbooks::load_qso_view(s(), live));
    logbooks::write_qso_change(s(), live, model::put_change(ours), {head});
    logbooks::testing::Peer peer = add_peer();
    ours.comment = "theirs";
    land(peer, store::EventType::qso_updated, live, model::put_change(ours), {head});
    // Without a real conflict the last line would meet an ordinary live contact and prove nothing,
    // so the test stops here.
    ASSERT_TRUE(logbooks::load_qso_view(s(), live).conflict);
    EXPECT_EQ(wsjtx_logged_adif_to_qso(s(), adif).stored.size(), 1u);
}

TEST_F(WsjtxLogged, AContactFailingItsCheckStopsTheTextAndTheOnesBeforeItStay) {
    model::Operating broken = station();
    broken.my_gridsquare = "XX";  // stored past the settings check
    store::put_meta(s().connection, store::meta_key::operating, broken);
    // Only the middle contact belongs to the station in the settings and takes the grid "XX". The
    // first is stored without it, and the third, which would also pass, is never reached.
    const std::string adif = wsjtx_adif("SP9XYZ", "101500", "<station_callsign:6>SQ9ABC") +
                             wsjtx_adif("SP9ABC", "101600", "<station_callsign:6>SP5ABC") +
                             wsjtx_adif("SP9DEF", "101700", "<station_callsign:6>SQ9ABC");
    // Handed in by reference, so what was stored before the error is still known after the throw;
    // a returned value would be lost.
    LoggedContacts done;
    EXPECT_EQ(full_error_of([&] { wsjtx_logged_adif_to_qso(s(), adif, done); }), "invalid grid locator");
    EXPECT_EQ(done.stored, std::vector<std::string>{"SP9XYZ \u00B7 20m \u00B7 FT8"});
    EXPECT_EQ(contacts().size(), 1u);
}

TEST_F(WsjtxLogged, UnreadableTextStoresNothing) {
    EXPECT_EQ(full_error_of([&] { wsjtx_logged_adif_to_qso(s(), "<CALL:x>A"); }),
              "field CALL has an unreadable length (record 1, line 1, column 1): invalid digit found in string");
    EXPECT_TRUE(contacts().empty());
    // Records that give no contact are skipped, not refused.
    EXPECT_EQ(wsjtx_logged_adif_to_qso(s(), "<call:6>SP9XYZ <eor>"), LoggedContacts{});
}

TEST(CompleteFromOperating, FillsOnlyWhatIsMissingAndAFieldSentBlankStays) {
    model::Qso q;
    q.station_callsign = "SP5ABC";
    q.band = "20m";
    // PL-0001 is also in the settings and must not appear twice. The remote PL-0002 stays in
    // place, and the missing SOTA reference goes at the end.
    q.references = {{"POTA", "PL-0001", model::Side::local}, {"POTA", "PL-0002", model::Side::remote}};
    q.fields = {{"MY_RIG", ""}, {"TX_PWR", " "}};
    complete_from_operating(station(), kActivity, q);
    EXPECT_EQ(q.operator_, "SP5OP");
    EXPECT_EQ(q.my_gridsquare, "KO02md");
    EXPECT_EQ(q.references, (std::vector<model::Reference>{{"POTA", "PL-0001", model::Side::local},
                                                           {"POTA", "PL-0002", model::Side::remote},
                                                           {"SOTA", "SP/BZ-001", model::Side::local}}));
    // Compared as a whole, so an extra field fails too. No country of the worked station is
    // expected, as this step fills in only the settings and the activity.
    const model::ExtraFields expected = {{"APP_KORVALE_ACTIVITY_ID", kActivity.id.to_string()},
                                         {"APP_KORVALE_ACTIVITY_NAME", "Field Day"},
                                         {"MY_ANTENNA", "Dipole"},
                                         {"MY_CITY", "Warszawa"},
                                         {"MY_COUNTRY", "Poland"},
                                         {"MY_DXCC", "269"},
                                         {"MY_NAME", "Jan"},
                                         {"MY_RIG", ""},
                                         {"TX_PWR", " "}};
    EXPECT_EQ(q.fields, expected);
}

// Only letters ISO-8859-1 lacks, written "?", are taken from the fields;
// a text that differs otherwise is the ADIF text's own.
TEST(Respell, OnlyTheLettersTheCodePageLostComeBack) {
    const struct {
        const char* stored;
        const char* spelled;
        const char* kept;
    } cases[] = {
        {"Grüße · 73 de ?ukasz", "Grüße · 73 de Łukasz", "Grüße · 73 de Łukasz"},
        {"?? ??", "日本 😀", "日本 😀"},  // two for the emoji: one for each UTF-16 unit
        {"?? ?", "日本 😀", "?? ?"},
        {"Jürgen ??", "Jürgen 😀", "Jürgen 😀"},
        {"QSL? ?ukasz", "QSL? Łukasz", "QSL? Łukasz"},
        {"73 de ?ukasz", "73 de Lukasz", "73 de ?ukasz"},
        {"73 de ?ukasz", "73 de Łukasz!", "73 de ?ukasz"},
        {"what?", "what?", "what?"},
        {"kept", "", "kept"},
    };
    for (const auto& c : cases) {
        model::Qso q;
        q.comment = c.stored;
        q.fields = {{"NAME", c.stored}};
        respell(q, {"SP9XYZ", c.spelled, c.spelled});
        EXPECT_EQ(q.comment, c.kept) << c.stored;
        EXPECT_EQ(q.fields["NAME"], c.kept) << c.stored;
    }
    // A contact without a NAME field doesn't gain one.
    model::Qso nameless;
    respell(nameless, {"SP9XYZ", "Łukasz", ""});
    EXPECT_TRUE(nameless.fields.empty());
}

TEST(ContactDescription, LeavesOutEmptyParts) {
    model::Qso q;
    q.call = "SP9XYZ";
    q.mode = "MFSK";
    EXPECT_EQ(contact_description(q), "SP9XYZ \u00B7 MFSK");
    // A submode takes the place of the mode: MFSK with FT4 reads as FT4.
    q.submode = "FT4";
    q.band = "20m";
    EXPECT_EQ(contact_description(q), "SP9XYZ \u00B7 20m \u00B7 FT4");
    EXPECT_EQ(contact_description(model::Qso{}), "");
}

}  // namespace
}  // namespace korvale::wsjtx
