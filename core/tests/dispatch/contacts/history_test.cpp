// The entry form's summaries and marks, driven through the request entry
// (or the handler, where the day matters) on a founded logbook.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>


#include "base/time.hpp"
#include "contact_cache/contact_cache.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/contacts/history.hpp"
#include "handlers/contacts/mark_requests.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/write.hpp"
#include "model/preset.hpp"
#include "model/selections.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/support/logbook.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using model::Side;
using testing_support::error_of;

// Starts from the store's sample contact and replaces five of its members; whatever else the
// sample sets stays as it is. The field map is replaced whole, so a contact built without fields
// carries no DXCC and its country has to come from the call.
model::Qso qso(std::string call, std::string band, std::string mode, std::string start,
               std::map<std::string, std::string> fields = {}) {
    model::Qso q = store::testing::sample_qso();
    q.call = std::move(call);
    q.band = std::move(band);
    q.mode = std::move(mode);
    q.start_utc = std::move(start);
    q.fields = std::move(fields);
    return q;
}

// Keeps the array's order, so comparing the result with a list checks the order as well as the
// content.
std::vector<std::string> texts(const json::Value& array) {
    std::vector<std::string> out;
    for (const json::Value& v : array.items()) out.push_back(v.as_string());
    return out;
}

// A missing member becomes the text "<absent>", so the comparison fails with a readable difference
// instead of following a null pointer.
std::string compact(const json::Value* v) { return v ? json::write_compact(*v) : "<absent>"; }

UtcTime at(const char* rfc3339) { return parse_rfc3339(rfc3339).value().utc; }

// Each helper opens its own store and lets it go on return, while requests run on the shared
// session. What a helper writes must therefore reach the session's next reply through the log
// itself, which several tests rely on.
class History : public testing::SessionTest {
public:
    // Writes the contacts as one batch. The tests take the returned ids to stand in the order of
    // the arguments: ids[2] is the id of the third contact given.
    std::vector<Uuid> add(std::vector<model::Qso> contacts) {
        store::Store s = open();
        return logbooks::import_qsos_batch(s, std::move(contacts), nullptr);
    }
    // The reply's contacts as they were built before: each contact of the
    // cache, with its confirmations laid over, made into a tree of values.
    json::Value contacts_as_trees(const json::Value& reply) {
        store::Store s = open();
        const auto cache = contact_cache::cached_contacts(session().slot<contact_cache::ContactCacheSlot>(), s);
        // The map holds bare pointers into the views, so the cache taken above has to stay alive
        // until the trees are built.
        std::map<std::string, const model::Qso*> by_id;
        // A view without a current contact gives null and is left out.
        for (const contact_cache::SharedView& view : *cache->contacts)
            if (const model::Qso* q = model::current_qso(*view)) by_id.emplace(view->id.to_string(), q);
        json::Value trees = json::Value::array();
        // Follows the reply's own order of ids. An id the cache doesn't hold is skipped silently,
        // so callers check the size of the result before they compare it.
        for (const std::string& id : texts(*reply.find("ids")))
            if (const auto it = by_id.find(id); it != by_id.end()) trees.push_back(json::to_value(*it->second));
        return trees;
    }
    // The delete is written over the heads read just before it, so it succeeds the contact's
    // present state rather than standing beside it.
    void trash(const Uuid& id) {
        store::Store s = open();
        logbooks::write_qso_change(s, id, model::delete_change(), model::heads_of(logbooks::load_qso_view(s, id)));
    }
    // Writes the confirmation the way a service does, apart from the contact's own fields. That
    // lets the tests check that it is laid over the contact when a reply is made.
    void confirm_on_qrz(const Uuid& id) {
        store::Store s = open();
        model::Confirmation c{"qrz_rcvd",
                              {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}, {"APP_KORVALE_QRZ_QSLRDATE", "20240504"}},
                              {},
                              std::nullopt};
        // Exactly one contact must take the change. A failed ASSERT leaves this helper only; the
        // calling test runs on.
        ASSERT_EQ(logbooks::write_qso_changes_for_service(s, {{id, std::move(c)}}), 1u);
    }
    // Calls the handler directly because the tests of "today" need a clock of their own, which a
    // request through run_request is not given here.
    json::Value history(ContactHistory request, const Clock& clock = system_clock()) {
        store::Store s = open();
        return json::to_value(handlers::contact_history(session(), s, request, clock));
    }
};

// Pins the sizes and the landmarks of the tables rather than every row: a row added, dropped or
// moved past one of the checked places shows up here.
TEST_F(History, VocabularyListsTheFixedTables) {
    const json::Value v = run_request(session(), Vocabulary{});
    const json::Value* bands = v.find("bands");
    // The size is asserted, not merely expected, because the lines below take the first and last
    // items.
    ASSERT_EQ(bands->size(), 33u);
    EXPECT_EQ(json::write_compact(bands->items().front()), R"({"high_hz":137800,"low_hz":135700,"name":"2190m"})");
    EXPECT_EQ(bands->items().back().find("name")->as_string(), "submm");
    const std::vector<std::string> modes = texts(*v.find("modes"));
    // Guards the index 13 used below in the same way.
    ASSERT_EQ(modes.size(), 32u);
    EXPECT_EQ(modes.front(), "SSB");
    EXPECT_EQ(modes[13], "CONTESTI");
    EXPECT_EQ(modes.back(), "VOI");
    std::vector<std::string> with_submodes;
    for (const json::Member& m : v.find("submodes")->members()) with_submodes.push_back(m.key);
    // The reply gives the modes that have submodes in alphabetical order, unlike the mode list
    // itself, which begins with SSB and ends with VOI.
    EXPECT_EQ(with_submodes, (std::vector<std::string>{"DIGITALVOICE", "MFSK", "OLIVIA", "PSK", "RTTY", "SSB"}));
    EXPECT_EQ(texts(*v.find("submodes")->find("SSB")), (std::vector<std::string>{"USB", "LSB"}));
    // 60m is absent although it lies between 80m and 40m, so the list can't be replaced by a
    // comparison with a frequency limit.
    EXPECT_EQ(texts(*v.find("lower_sideband_bands")),
              (std::vector<std::string>{"2190m", "630m", "560m", "160m", "80m", "40m"}));
    // A request that only reads must not report a change of the logbook.
    EXPECT_EQ(changes(), 0);
}

// The eight contacts each test one rule of matching. For country 269 on 20m CW the reply counts
// three: ids[0], ids[3], whose "0269" reads as 269, and ids[1], which has no DXCC and is placed by
// its call. ids[6] has a Polish call, but its stored 230 decides; ids[7] with "x269" is not
// counted and doesn't fall back to its call.
TEST_F(History, TheStationsContactsWithChannelsSlotsAndCountry) {
    const auto ids = add({
        qso("SP9XYZ", "20m", "CW", "2024-05-01T10:00:00Z", {{"DXCC", "269"}, {"LOTW_QSL_RCVD", "Y"}}),
        qso("SP9XYZ/P", "20m", "CW", "2024-05-02T10:00:00Z"),
        qso("SP9XYZ", "40m", "FT8", "2024-05-03T10:00:00Z", {{"QSL_RCVD", "Y"}}),
        qso("SP5AAA", "20M", "CW", "2024-05-01T11:00:00Z", {{"DXCC", "0269"}, {"QSL_RCVD", "Y"}}),
        qso("DL1AA", "20m", "CW", "2024-05-01T12:00:00Z", {{"DXCC", "230"}}),
        qso("SP9XYZ", "20m", "CW", "2024-05-04T10:00:00Z"),
        qso("SP5BBB", "20m", "CW", "2024-05-04T10:00:00Z", {{"DXCC", "230"}}),
        qso("SP5CCC", "20m", "CW", "2024-05-04T10:00:00Z", {{"DXCC", "x269"}}),
    });
    // This was the newest SP9XYZ contact on 20m CW; if the trash were counted, the count, the
    // order of ids and "b4" would all be wrong below.
    trash(ids[5]);
    // Gives ids[2] a second channel beside its card, so the reply has to merge the contact's
    // fields with the service's confirmation.
    confirm_on_qrz(ids[2]);

    // The call is padded and in lower case, so it has to be trimmed and folded before it is looked
    // up.
    const json::Value v = run_request(session(), ContactHistory{" sp9xyz ", "20m", "CW", ""});
    std::vector<std::string> keys;
    for (const json::Member& m : v.members()) keys.push_back(m.key);
    // The members come in alphabetical order, and this list also fails when a member is added or
    // dropped.
    EXPECT_EQ(keys, (std::vector<std::string>{"b4", "channels", "contacts", "count", "country", "cq_zone", "dxcc",
                                              "group", "ids", "itu_zone", "last", "place", "slots", "today"}));
    EXPECT_EQ(v.find("count")->as_u64(), 3u);
    // Newest first: 3 May, 2 May, 1 May. The channels below are matched to the contacts by this
    // same order, one list for each id, empty when nothing is confirmed.
    EXPECT_EQ(texts(*v.find("ids")),
              (std::vector<std::string>{ids[2].to_string(), ids[1].to_string(), ids[0].to_string()}));
    EXPECT_EQ(v.find("last")->find("start_utc")->as_string(), "2024-05-03T10:00:00Z");
    EXPECT_EQ(v.find("contacts")->size(), 3u);
    EXPECT_EQ(compact(v.find("channels")), R"([["card","qrz"],[],["lotw"]])");
    EXPECT_EQ(v.find("group")->as_string(), "CW");
    EXPECT_EQ(v.find("b4")->as_u64(), 1u);  // the portable call is another call
    // The request runs on the real clock, and the contacts are dated 2024.
    EXPECT_EQ(v.find("today")->as_u64(), 0u);
    EXPECT_EQ(v.find("dxcc")->as_string(), "269");
    EXPECT_EQ(v.find("cq_zone")->as_string(), "15");
    EXPECT_EQ(v.find("itu_zone")->as_string(), "28");
    EXPECT_TRUE(v.find("place")->find("latitude")->is_number());
    // A slot is a band with a mode group. "confirmed" counts the station's own contacts in it,
    // while the two country numbers count the whole country: on 20m CW one of the station's two
    // contacts is confirmed, and two of the country's three. FT8 falls into the group DATA.
    EXPECT_EQ(compact(v.find("slots")),
              R"([{"band":"20m","confirmed":1,"country":3,"country_confirmed":2,"group":"CW","ids":[")" +
                  ids[1].to_string() + R"(",")" + ids[0].to_string() +
                  R"("]},{"band":"40m","confirmed":1,"country":1,"country_confirmed":1,"group":"DATA","ids":[")" +
                  ids[2].to_string() + R"("]}])");
    EXPECT_EQ(compact(v.find("country")), R"([{"band":"20m","confirmed":2,"count":3,"group":"CW"},)"
                                          R"({"band":"40m","confirmed":1,"count":1,"group":"DATA"}])");
    EXPECT_EQ(changes(), 0);

    // the portable call finds the same station
    EXPECT_EQ(run_request(session(), ContactHistory{"SP9XYZ/P", "", "", ""}).find("count")->as_u64(), 3u);
}

// A slot gathers the bands written in either case, its contacts still
// newest first; starts alike in their first 24 bytes are told apart by the
// rest of their text, and equal ones keep the order the log holds them in.
TEST_F(History, SlotsFoldTheBandsCaseAndKeepTheContactsNewestFirst) {
    // The second and fourth contacts differ in the seventh digit of the fraction, the 27th byte of
    // the start. A comparison of the first 24 bytes alone would see them as equal and leave ids[1]
    // before ids[3].
    const auto ids = add({
        qso("SP9XYZ", "20M", "CW", "2024-05-01T10:00:00Z"),
        qso("SP9XYZ", "20m", "CW", "2024-05-02T10:00:00.0000001Z"),
        qso("SP9XYZ", "20m", "CW", "2024-05-03T10:00:00Z"),
        qso("SP9XYZ", "20m", "CW", "2024-05-02T10:00:00.0000002Z"),
        qso("SP9XYZ", "40M", "CW", "2024-05-04T10:00:00Z", {{"LOTW_QSL_RCVD", "Y"}}),
    });
    const json::Value v = run_request(session(), ContactHistory{"SP9XYZ", "20m", "CW", ""});
    EXPECT_EQ(texts(*v.find("ids")),
              (std::vector<std::string>{ids[4].to_string(), ids[2].to_string(), ids[3].to_string(), ids[1].to_string(),
                                        ids[0].to_string()}));
    EXPECT_EQ(compact(v.find("channels")), R"([["lotw"],[],[],[],[]])");
    // Four contacts on 20m CW, the one written "20M" among them; the 40m contact is another slot.
    EXPECT_EQ(v.find("b4")->as_u64(), 4u);
    const json::Value& slots = *v.find("slots");
    ASSERT_EQ(slots.size(), 2u);
    // The slot is named in lower case although one of its contacts was logged as "20M"; the next
    // slot has nothing but "40M" in it and is still named "40m".
    EXPECT_EQ(slots.items()[0].find("band")->as_string(), "20m");
    EXPECT_EQ(texts(*slots.items()[0].find("ids")), (std::vector<std::string>{ids[2].to_string(), ids[3].to_string(),
                                                                              ids[1].to_string(), ids[0].to_string()}));
    EXPECT_EQ(slots.items()[0].find("confirmed")->as_u64(), 0u);
    EXPECT_EQ(slots.items()[1].find("band")->as_string(), "40m");
    EXPECT_EQ(texts(*slots.items()[1].find("ids")), (std::vector<std::string>{ids[4].to_string()}));
    EXPECT_EQ(slots.items()[1].find("confirmed")->as_u64(), 1u);
}

// Covers what a direct writer of text can get wrong: quotes, a backslash, letters outside ASCII, a
// line break and a tab, then members that are empty or absent.
TEST_F(History, TheContactsAreWrittenAsTheirValuesWouldBe) {
    model::Qso rich = qso("SP9XYZ", "20m", "SSB", "2024-05-02T10:00:00Z",
                          {{"QTH", "Kraków \"Rynek\" \\ 日本"}, {"IOTA", "EU-005"}, {"NAME", "Jan"}});
    rich.end_utc = "2024-05-02T10:03:00Z";
    rich.submode = "USB";
    rich.frequency_hz = 14'250'000;
    rich.references = {{"POTA", "SP-0001", Side::remote}};
    rich.comment = "zażółć\n\t";
    // The counterpart of the full contact: an empty comment and no frequency at all, so the
    // writer's choice to give or omit such members is compared too.
    model::Qso bare = qso("SP9XYZ/P", "40m", "CW", "2024-05-01T10:00:00Z");
    bare.comment = "";
    bare.frequency_hz.reset();
    const auto ids = add({rich, bare});
    // The confirmation makes the written text depend on the overlay and not just on the stored
    // contact.
    confirm_on_qrz(ids[0]);

    const json::Value reply = run_request(session(), ContactHistory{"SP9XYZ", "20m", "SSB", ""});
    // The contacts must arrive as text already written. If they came as a tree, the comparison
    // below would set one tree against another and show nothing about the writer.
    ASSERT_NE(reply.find("contacts")->written_text(), nullptr);
    const json::Value trees = contacts_as_trees(reply);
    ASSERT_EQ(trees.size(), 2u);
    // Both members that hold contacts are swapped for trees, so the two texts are equal only when
    // the direct writing matches the ordinary one byte for byte.
    json::Value before = reply;
    *before.find("last") = trees.items().front();
    *before.find("contacts") = trees;
    EXPECT_EQ(json::write_compact(reply), json::write_compact(before));
    // Compares by value as well, which shows that the written form can still be read like a tree.
    EXPECT_EQ(*reply.find("last"), trees.items().front());
}

// The whole reply as the page receives it, its ids named by their place
// in the log and its contacts checked against their values above: the
// members, their order and every byte between them.
TEST_F(History, TheReplyIsTheSameTextWhateverWritesIt) {
    // Two pairs share a start: #2 with #6 and #1 with #4. Their order in the reply, #2 #6 #1 #4
    // #0, therefore rests on the order of the log. FT8 and RTTY on 40m meet in one DATA slot
    // although the band is written in both cases.
    const auto ids = add({
        qso("SP9XYZ", "20M", "CW", "2024-05-01T10:00:00Z", {{"DXCC", "269"}, {"LOTW_QSL_RCVD", "Y"}}),
        qso("SP9XYZ/P", "20m", "CW", "2024-05-02T10:00:00Z", {{"CONTEST_ID", "SP-DX"}}),
        qso("SP9XYZ", "40m", "FT8", "2024-05-03T10:00:00Z", {{"QSL_RCVD", "Y"}, {"EQSL_QSL_RCVD", "Y"}}),
        qso("SP5AAA", "20m", "CW", "2024-05-01T11:00:00Z", {{"QSL_RCVD", "Y"}}),
        qso("SP9XYZ", "20m", "CW", "2024-05-02T10:00:00Z"),
        qso("SP9XYZ", "15m", "SSB", "2024-05-04T10:00:00Z"),
        qso("SP9XYZ", "40M", "RTTY", "2024-05-03T10:00:00Z"),
    });
    // Takes away the only contact on 15m and the only SSB one, so neither a 15m slot nor a PHONE
    // group may be left in the reply.
    trash(ids[5]);
    confirm_on_qrz(ids[4]);

    struct Case {
        std::string mode, b4, group;
    };
    // The mode asked for changes only "b4" and "group". With CW, #0 and #4 are earlier contacts
    // with the same call, #1 being the portable one; with SSB there are none. The slots and
    // country counts stay the same.
    for (const Case& c : {Case{"CW", "2", "CW"}, Case{"SSB", "0", "PHONE"}}) {
        const json::Value reply = run_request(session(), ContactHistory{"sp9xyz", "20m", c.mode, ""});
        const json::Value trees = contacts_as_trees(reply);
        ASSERT_EQ(trees.size(), 5u);
        EXPECT_EQ(compact(reply.find("contacts")), json::write_compact(trees));
        EXPECT_EQ(compact(reply.find("last")), json::write_compact(trees.items().front()));
        // The contacts have been compared above, so short words stand in for them here and the
        // expected text shows the rest of the reply.
        json::Value pinned = reply;
        *pinned.find("contacts") = json::Value("contacts");
        *pinned.find("last") = json::Value("last");
        // Each id is replaced by "#" and its index wherever it occurs. The inner loop ends because
        // the replacement never contains the id it looks for.
        std::string text = json::write_compact(pinned);
        for (std::size_t i = 0; i < ids.size(); ++i)
            for (std::size_t at; (at = text.find(ids[i].to_string())) != std::string::npos;)
                text.replace(at, ids[i].to_string().size(), "#" + std::to_string(i));
        EXPECT_EQ(text, R"({"b4":)" + c.b4 +
                            R"(,"channels":[["card","eqsl"],[],[],["qrz"],["lotw"]],)"
                            R"("contacts":"contacts","count":5,"country":[{"band":"20m","confirmed":3,"count":4,)"
                            R"("group":"CW"},{"band":"40m","confirmed":1,"count":2,"group":"DATA"}],"cq_zone":"15",)"
                            R"("dxcc":"269","group":")" +
                            c.group +
                            R"(","ids":["#2","#6","#1","#4","#0"],"itu_zone":"28","last":"last",)"
                            R"("place":{"latitude":52.28,"longitude":18.67},"slots":[{"band":"20m","confirmed":2,)"
                            R"("country":4,"country_confirmed":3,"group":"CW","ids":["#1","#4","#0"]},)"
                            R"({"band":"40m","confirmed":1,"country":2,"country_confirmed":1,"group":"DATA",)"
                            R"("ids":["#2","#6"]}],"today":0})");
    }
}

// The country's confirmed counts follow what arrives after the log was
// read: a QRZ confirmation, an edit that adds a card, the trash.

TEST_F(History, TheCountryCountsFollowConfirmationsAndEditsAfterTheLogWasRead) {
    // None of the three has a DXCC field, so the counts also depend on placing the contacts by
    // their calls.
    const auto ids =
        add({qso("SP5AAA", "20m", "CW", "2024-05-01T11:00:00Z"), qso("SP5BBB", "20m", "CW", "2024-05-01T12:00:00Z"),
             qso("SP5CCC", "20m", "CW", "2024-05-01T13:00:00Z")});
    // SP9ZZZ is not in the log, so the counts come from the country alone. Each call sends a new
    // request on the same session, and what the session already holds has to catch up with the
    // writes in between.
    const auto country = [&] {
        return compact(run_request(session(), ContactHistory{"SP9ZZZ", "", "", ""}).find("country"));
    };
    EXPECT_EQ(country(), R"([{"band":"20m","confirmed":0,"count":3,"group":"CW"}])");
    confirm_on_qrz(ids[0]);
    EXPECT_EQ(country(), R"([{"band":"20m","confirmed":1,"count":3,"group":"CW"}])");
    {
        store::Store s = open();
        const model::QsoView view = logbooks::load_qso_view(s, ids[1]);
        // A copy is edited and written over the head it was read from, so the edit replaces that
        // version of the contact.
        model::Qso edited = *view.variants.front().change.contact();
        edited.fields["QSL_RCVD"] = "Y";
        logbooks::write_qso_change(s, ids[1], model::put_change(std::move(edited)), {view.variants.front().head});
    }
    EXPECT_EQ(country(), R"([{"band":"20m","confirmed":2,"count":3,"group":"CW"}])");
    // The trashed contact is the one QRZ confirmed, so both numbers go down: confirmed from 2 to
    // 1, count from 3 to 2.
    trash(ids[0]);
    EXPECT_EQ(country(), R"([{"band":"20m","confirmed":1,"count":2,"group":"CW"}])");
}

// An empty band or mode means not yet known, and it must not match everything: the contact is
// there, yet "b4" stays 0. Padding and case don't matter, so " 20M " finds it.
TEST_F(History, EmptyBandOrModeCountsNoDuplicatesAndAStrangerHasNoCountry) {
    add({qso("SP9XYZ", "20m", "CW", "2024-05-01T10:00:00Z")});
    EXPECT_EQ(run_request(session(), ContactHistory{"SP9XYZ", "", "CW", ""}).find("b4")->as_u64(), 0u);
    EXPECT_EQ(run_request(session(), ContactHistory{"SP9XYZ", "20m", "", ""}).find("b4")->as_u64(), 0u);
    EXPECT_EQ(run_request(session(), ContactHistory{"SP9XYZ", " 20M ", "CW", ""}).find("b4")->as_u64(), 1u);

    // With /MM the station is still recognised and its contact listed, but the call belongs to no
    // country. The country members are null, not empty text, and the country list is empty.
    const json::Value none = run_request(session(), ContactHistory{"SP9XYZ/MM", "20m", "CW", ""});
    EXPECT_TRUE(none.find("dxcc")->is_null());
    EXPECT_TRUE(none.find("cq_zone")->is_null());
    EXPECT_TRUE(none.find("itu_zone")->is_null());
    EXPECT_TRUE(none.find("place")->is_null());
    EXPECT_EQ(none.find("country")->size(), 0u);
    // The slot remains, with the country's two numbers at 0.
    EXPECT_EQ(compact(none.find("slots")), R"([{"band":"20m","confirmed":0,"country":0,"country_confirmed":0,)"
                                           R"("group":"CW","ids":[")" +
                                               texts(*none.find("ids")).at(0) + R"("]}])");
    EXPECT_EQ(none.find("group")->as_string(), "CW");
    // No mode gives an empty group, not a null one.
    EXPECT_EQ(run_request(session(), ContactHistory{"SP9XYZ", "", "", ""}).find("group")->as_string(), "");
}

// The limit is 32 bytes and applies after trimming: the last call is 35 bytes with its spaces and
// passes. The refusal has the same text in either message language.
TEST_F(History, ACallOfThirtyThreeBytesIsRefused) {
    const std::string call(33, 'A');
    EXPECT_EQ(error_of([&] { run_request(session(), ContactHistory{call, "", "", ""}); }), "invalid callsign");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { run_request(session(), ContactHistory{call, "", "", ""}); }), "invalid callsign");
    EXPECT_NO_THROW(run_request(session(), ContactHistory{"  " + std::string(32, 'a') + " ", "", "", ""}));
}

// Without a contest "b4" covers the whole log, 3 contacts, and "today" the two of 1 May. With a
// contest "b4" narrows to that contest within the clock's day: the contact of 30 April has the
// right contest but the wrong day, and the one at 11:00 has no contest, which leaves 1. "today" is
// then 0.
TEST_F(History, TodayAndTheContestCountWithinTheCurrentDay) {
    add({qso("SP9XYZ", "20m", "CW", "2024-05-01T10:00:00Z", {{"CONTEST_ID", "SP-DX"}}),
         qso("SP9XYZ", "20m", "CW", "2024-04-30T10:00:00Z", {{"CONTEST_ID", "SP-DX"}}),
         qso("SP9XYZ", "20m", "CW", "2024-05-01T11:00:00Z")});
    const FixedClock clock(at("2024-05-01T20:00:00Z"));
    const json::Value plain = history({"SP9XYZ", "20m", "CW", ""}, clock);
    EXPECT_EQ(plain.find("b4")->as_u64(), 3u);
    EXPECT_EQ(plain.find("today")->as_u64(), 2u);
    const json::Value contest = history({"SP9XYZ", "20m", "CW", " sp-dx "}, clock);
    EXPECT_EQ(contest.find("b4")->as_u64(), 1u);
    EXPECT_EQ(contest.find("today")->as_u64(), 0u);
}

// The same two contacts are asked about twice. With no active activity both count as today's; once
// one is active, only the contact that carries its id does.
TEST_F(History, TodayCountsOnlyTheActiveActivitysContacts) {
    const Uuid activity = new_uuid_v4();
    add({qso("SP9XYZ", "20m", "CW", "2024-05-01T10:00:00Z", {{"APP_KORVALE_ACTIVITY_ID", activity.to_string()}}),
         qso("SP9XYZ", "20m", "CW", "2024-05-01T11:00:00Z")});
    const FixedClock clock(at("2024-05-01T20:00:00Z"));
    EXPECT_EQ(history({"SP9XYZ", "20m", "CW", ""}, clock).find("today")->as_u64(), 2u);
    {
        // The activity is written straight into the logbook's meta data, and the store is closed
        // before the handler opens its own.
        store::Store s = open();
        store::put_meta(s.connection, store::meta_key::active_activity, model::Activity{activity, "Park"});
    }
    EXPECT_EQ(history({"SP9XYZ", "20m", "CW", ""}, clock).find("today")->as_u64(), 1u);
}

// "20M" with "20m" and "ssb" with "SSB" must share a row, or the totals would split into ones. The
// row for 20m shows today 1 of total 2 because the second contact is a day older.
TEST_F(History, LogStatsFoldsBandAndModeCase) {
    add({qso("SP9XYZ", "20M", "ssb", "2024-05-01T10:00:00Z"), qso("DL1AA", "20m", "SSB", "2024-04-30T10:00:00Z"),
         qso("OK1AA", "40m", "CW", "2024-05-01T11:00:00Z")});
    store::Store s = open();
    const json::Value v = json::to_value(handlers::log_stats(session(), s, FixedClock(at("2024-05-01T20:00:00Z"))));
    EXPECT_EQ(json::write_compact(v),
              R"({"bands":[{"band":"20m","today":1,"total":2},{"band":"40m","today":1,"total":1}],)"
              R"("modes":[{"mode":"CW","today":1,"total":1},{"mode":"SSB","today":1,"total":2}],)"
              R"("today":2,"total":3})");
}

// The three contacts lack a DXCC. Two calls can be placed and the /MM one can't, so the survey's 3
// without an entity split into 2 to complete and 1 unplaced.
TEST_F(History, TheFillCorrectsOnceAndASecondRunFindsNothing) {
    add({qso("SP9XYZ", "20m", "CW", "2024-05-01T10:00:00Z"), qso("DL1AA", "20m", "CW", "2024-05-01T11:00:00Z"),
         qso("SP9XYZ/MM", "20m", "CW", "2024-05-01T12:00:00Z")});
    std::vector<std::string> stages;
    // The callback writes into a local list, which therefore has to outlive the requests made
    // below.
    session().install_progress_callback(
        [&](const json::Value& payload) { stages.push_back(payload.find("stage")->as_string()); });

    const json::Value survey = run_request(session(), CallsignSurvey{});
    EXPECT_EQ(survey.find("without_entity")->as_u64(), 3u);
    EXPECT_EQ(survey.find("completed")->as_u64(), 2u);
    EXPECT_EQ(survey.find("unplaced")->as_u64(), 1u);
    EXPECT_EQ(survey.find("fields")->find("DXCC")->as_u64(), 2u);
    // The survey reports what a fill would do but changes nothing; the fill below then corrects
    // the same number.
    EXPECT_EQ(changes(), 0);

    EXPECT_EQ(json::write_compact(run_request(session(), FillFromCallsigns{})), R"({"corrected":2})");
    // Two contacts are corrected, but one change is reported for the whole run.
    EXPECT_EQ(changes(), 1);
    EXPECT_FALSE(stages.empty());
    // The unplaced contact stays without an entity and must not be taken up again on every run.
    EXPECT_EQ(json::write_compact(run_request(session(), FillFromCallsigns{})), R"({"corrected":0})");
    EXPECT_EQ(run_request(session(), CallsignSurvey{}).find("completed")->as_u64(), 0u);

    // Reads the contact back to show that the value was stored, not just counted.
    const json::Value filled = run_request(session(), ContactHistory{"DL1AA", "", "", ""});
    EXPECT_EQ(filled.find("last")->find("fields")->find("DXCC")->as_string(), "230");
}

TEST_F(History, TheSurveyAndTheFillReadTheSessionsRecordOfTheLog) {
    add({qso("DL1AA", "20m", "CW", "2024-05-01T11:00:00Z")});
    // Puts a record with no contacts in the session's slot and keeps the full one. The logbook
    // still holds the contact, so answers of 0 show that both requests read the record and not the
    // store.
    const auto whole = publish_record_without_contacts();
    EXPECT_EQ(run_request(session(), CallsignSurvey{}).find("without_entity")->as_u64(), 0u);
    EXPECT_EQ(json::write_compact(run_request(session(), FillFromCallsigns{})), R"({"corrected":0})");

    // With the full record back, the same requests find the contact again.
    session().slot<contact_cache::ContactCacheSlot>().publish(whole);
    EXPECT_EQ(run_request(session(), CallsignSurvey{}).find("completed")->as_u64(), 1u);
    EXPECT_EQ(json::write_compact(run_request(session(), FillFromCallsigns{})), R"({"corrected":1})");
}

TEST_F(History, TheFillWritesItsCorrectionsInIdOrder) {
    // Logged in descending id order, which the record keeps.
    std::vector<Uuid> ids;
    // The ids are fixed so that their order is known; with random ones the log order could match
    // the id order by chance.
    for (const char* id : {"c0000000-0000-4000-8000-000000000000", "b0000000-0000-4000-8000-000000000000",
                           "a0000000-0000-4000-8000-000000000000"}) {
        ids.push_back(*parse_uuid(id));
        store::Store s = open();
        // The empty list of heads makes this the contact's first event, with no parents. That is
        // how the query below tells it from a correction.
        logbooks::write_qso_change(s, ids.back(), model::put_change(qso("DL1AA", "20m", "CW", "2024-05-01T11:00:00Z")),
                                   {});
    }
    EXPECT_EQ(json::write_compact(run_request(session(), FillFromCallsigns{})), R"({"corrected":3})");
    // The corrections are the contacts' events written over an earlier one.
    const std::vector<std::string> ascending{ids[2].to_string(), ids[1].to_string(), ids[0].to_string()};
    store::Store s = open();
    // Sorting by sequence gives the order in which the events were written, so the ids must come
    // out ascending, the reverse of the order of logging.
    const auto corrected = store::collect_rows(
        s.connection, "SELECT entity_id FROM nodes WHERE parents != '[]' AND entity_id IN (?, ?, ?) ORDER BY sequence",
        {ascending[0], ascending[1], ascending[2]}, [](const store::Statement& row) { return row.text(0); });
    EXPECT_EQ(corrected, ascending);
}

// One reference was hunted on 20m and is typed again in lower case, now for 40m. It matches
// whatever its case, so it has a count of 1 and is not new, while the band is new for country 291.
TEST_F(History, ReferenceMarksOfTheEntryBeingTyped) {
    model::Qso hunted = qso("K1ABC", "20m", "CW", "2024-05-01T10:00:00Z", {{"DXCC", "291"}});
    hunted.references = {{"POTA", "US-0001", Side::remote}};
    add({hunted});

    ReferenceMarks request;
    // The two sides are treated differently: the remote reference gets a mark, the local SOTA one
    // gets none.
    request.references = {{"pota", "us-0001", Side::remote}, {"SOTA", "W1/AM-001", Side::local}};
    request.own = {{"POTA", "US-0002", Side::local}};
    // The draft has no call. The padded " 291 " must be enough to find the country's contact on
    // 20m and report "BAND".
    request.draft = MarkDraft{"", "40m", "CW", "", " 291 ", "", "", {}};
    const json::Value v = run_request(session(), request);
    EXPECT_EQ(compact(v.find("marks")),
              R"([{"catalog":null,"code":"us-0001","count":1,"new":false,"p2p":true,"program":"pota"}])");
    // Only the band is new, since CW was already used for the contact on 20m.
    EXPECT_EQ(texts(*v.find("new_ones")), std::vector<std::string>{"BAND"});
    EXPECT_EQ(compact(v.find("programs")), "[]");
    EXPECT_EQ(compact(v.find("gain")), "[]");
    // The own reference is listed even with a count of 0, because no logged contact was made from
    // it.
    EXPECT_EQ(compact(v.find("activation")), R"([{"code":"US-0002","count":0,"program":"POTA","target":null}])");
    EXPECT_EQ(v.find("in_activation")->as_u64(), 0u);

    // Without a draft there is no band or country to judge, so nothing can be new.
    request.draft.reset();
    EXPECT_EQ(texts(*run_request(session(), request).find("new_ones")), std::vector<std::string>{});
    EXPECT_EQ(changes(), 0);
}

TEST_F(History, ActivationCountsTodaysDistinctContactsFromTheOwnReference) {
    // Contacts made from the station's own reference, on the local side, as opposed to one that
    // was hunted.
    const auto activated = [](std::string call, std::string band, std::string start) {
        model::Qso q = qso(std::move(call), std::move(band), "SSB", std::move(start));
        q.references = {{"POTA", "US-0002", Side::local}};
        return q;
    };
    // Each contact tests a limit of the count: the second repeats the first with "20M", the fourth
    // is from the day before, and the last names no reference. That leaves K1ABC on 20m and on
    // 40m, so the activation counts 2.
    add({activated("K1ABC", "20m", "2024-05-01T10:00:00Z"), activated("K1ABC", "20M", "2024-05-01T10:05:00Z"),
         activated("K1ABC", "40m", "2024-05-01T10:10:00Z"), activated("K2ABC", "40m", "2024-04-30T10:10:00Z"),
         qso("K1ABC", "20m", "SSB", "2024-05-01T11:00:00Z")});
    ReferenceMarks request;
    request.own = {{"pota", "us-0002", Side::local}};
    request.draft = MarkDraft{" k1abc ", "20m", "SSB", "", "", "", "", {}};
    store::Store s = open();
    const json::Value v =
        json::to_value(handlers::reference_marks(session(), s, request, FixedClock(at("2024-05-01T20:00:00Z"))));
    EXPECT_EQ(compact(v.find("activation")), R"([{"code":"us-0002","count":2,"program":"pota","target":null}])");
    // This number is for the typed call and counts its contacts from the reference today, repeats
    // included: 10:00, 10:05 and 10:10 give 3.
    EXPECT_EQ(v.find("in_activation")->as_u64(), 3u);
}

TEST_F(History, SpotMarksAnswerOneObjectPerSpot) {
    model::Qso logged = qso("SP9XYZ", "20m", "CW", "2024-05-01T10:00:00Z");
    logged.references = {{"POTA", "PL-0001", Side::remote}};
    add({logged});
    SpotMarks request;
    // The first spot differs from the log in the case of its call, band, program and code; the
    // second has neither frequency nor references.
    request.spots = {{"sp9xyz", "20M", "CW", 14'030'000, {{"pota", "pl-0001"}}}, {"DL1AA", "40m", "USB", {}, {}}};
    const json::Value v = run_request(session(), request);
    // The answers stand in the order of the spots, and a spot that matches nothing still gets a
    // full object. Leaving it out would shift the marks of the spots after it.
    EXPECT_EQ(json::write_compact(v),
              R"([{"b4":true,"marks":[{"code":"pl-0001","count":1,"program":"pota"}],"new_in":[],"today":false,)"
              R"("wait_in":[]},{"b4":false,"marks":[],"new_in":[],"today":false,"wait_in":[]}])");
    // No spots give an empty array, not a null or an error.
    EXPECT_EQ(json::write_compact(run_request(session(), SpotMarks{})), "[]");
    EXPECT_EQ(changes(), 0);
}

}  // namespace
}  // namespace korvale::dispatch
