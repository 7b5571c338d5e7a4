/*
 * Runs batch requests over a selection of contacts: marking confirmations, assigning a work
 * profile and moving to the trash. Selections are resolved directly through chosen(), while whole
 * requests go through reply() and are compared as exact JSON text or as error text. Contacts are
 * then read back to see what was really written. Event and notification counts taken before and
 * after show that refused and dry runs leave nothing behind. A batch is stored as a whole or not
 * at all.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "contact_cache/contact_cache.hpp"
#include "dispatch/contacts/contacts_support.hpp"
#include "dispatch/dispatch.hpp"
#include "handlers/contacts/selections.hpp"
#include "store/presets.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using korvale::testing_support::error_of;
using FieldMap = std::map<std::string, std::string>;

// The list is passed on as given, duplicates and emptiness included, so the code under test has to
// deal with both.
ContactSelection by_ids(std::vector<Uuid> ids) { return {SelectedIds{std::move(ids)}}; }
// The default filter sets no condition, so it stands for the whole log outside the trash.
ContactSelection by_filter(model::LogFilter filter = {}) { return {SelectedByFilter{std::move(filter)}}; }

class SelectionsTest : public testing::ContactsTest {
public:
    // Ids come back in the order of the resolver's walk, not in the order they were asked for, so
    // callers compare sizes or single ids unless they want that order. An error passes through to
    // error_of.
    std::vector<Uuid> chosen(const ContactSelection& selection) {
        auto s = open();
        std::vector<Uuid> out;
        for (const auto& view : handlers::resolve_selection(session(), s, selection)) out.push_back(view->id);
        return out;
    }
    std::string reply(Request r) { return json::write_compact(run_request(session(), std::move(r))); }
    // The date is fixed, which is why the fields expected below hold 20261004.
    MarkConfirmation mark(std::vector<Uuid> ids, std::vector<MarkChannel> channels,
                          std::optional<QslRoute> via = std::nullopt, bool dry_run = false) {
        return {by_ids(std::move(ids)), std::move(channels), "2026-10-04", via, dry_run};
    }
    // Replaces the sample's whole field map instead of merging into it, so a test can compare the
    // complete map afterwards.
    model::Qso with_fields(int n, FieldMap fields) {
        model::Qso q = store::testing::sample_qso(n);
        q.fields = std::move(fields);
        return q;
    }
};

TEST_F(SelectionsTest, IdsCountOnceAndMayNameTrashedContactsAFilterNever) {
    const Uuid a = add(), b = add(store::testing::sample_qso(1)), gone = add_trashed(store::testing::sample_qso(2));
    EXPECT_EQ(error_of([&] { chosen(by_ids({})); }), "no contacts selected");
    // An id that no contact has is dropped without an error; just the empty list above is refused.
    EXPECT_EQ(chosen(by_ids({new_uuid_v4()})), std::vector<Uuid>{});
    // Three ids with b named twice resolve to two contacts.
    const std::vector<Uuid> twice = chosen(by_ids({b, a, b}));
    EXPECT_EQ(twice.size(), 2u);
    // Resolving a trashed contact by id succeeds here; the refusal comes later, from the requests
    // that would change it.
    EXPECT_EQ(chosen(by_ids({gone})), std::vector<Uuid>{gone});
    const std::vector<Uuid> all = chosen(by_filter());
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(std::count(all.begin(), all.end(), gone), 0);
    model::LogFilter cw;
    // The mode is given in lower case and still finds a, while b is left out.
    cw.modes = {"cw"};
    EXPECT_EQ(chosen(by_filter(cw)), std::vector<Uuid>{a});
    // From here on messages are Polish, so this comes after the checks of English text.
    set_message_language(0);
    EXPECT_EQ(error_of([&] { chosen(by_ids({})); }), "nie zaznaczono łączności");
}

TEST_F(SelectionsTest, TheChannelsAreCheckedBeforeTheDateWhichIsReadTrimmed) {
    const Uuid a = add();
    // Both the channels and, after the next line, the date are wrong; the error names the
    // channels, which proves they are checked first.
    MarkConfirmation r = mark({a}, {});
    r.date = "2026-13-01";
    EXPECT_EQ(error_of([&] { reply(r); }), "no confirmation chosen");
    // With a channel present the check reaches the date, and month 13 is refused with the text
    // quoted as it was given.
    r.channels = {MarkChannel::lotw};
    EXPECT_EQ(error_of([&] { reply(r); }), "invalid date: 2026-13-01");
    // A valid date followed by one more character is refused: the whole text has to be the date.
    r.date = "2026-10-04x";
    EXPECT_EQ(error_of([&] { reply(r); }), "invalid date: 2026-10-04x");
    // Outer spaces are dropped, and the stored form loses its hyphens: " 2026-10-04 " becomes
    // 20261004.
    r.date = " 2026-10-04 ";
    EXPECT_EQ(reply(r), R"({"changed":1,"dry_run":false,"unchanged":0})");
    EXPECT_EQ(current(a).fields.at("LOTW_QSLRDATE"), "20261004");
    set_message_language(0);
    r.channels.clear();
    EXPECT_EQ(error_of([&] { reply(r); }), "nie wybrano potwierdzenia");
}

// Each case stores one contact, marks it and compares the complete field map, so a stray extra
// field fails as well as a missing one.
TEST_F(SelectionsTest, MarkingSetsOnlyChannelsNotYetConfirmed) {
    struct Case {
        FieldMap before;
        std::vector<MarkChannel> channels;
        // Concerns the card channels: in the cases below LoTW and eQSL marks write no route.
        std::optional<QslRoute> via;
        FieldMap after;  // equal to before: unchanged
    };
    // Lower-case "y" already counts as confirmed, but "YES" does not and is rewritten to "Y" with
    // date and route. Without a route the stored "D" stays. A confirmed card keeps its date
    // 20240101 and gains no route, while LoTW in the same request is still set. For eQSL "V"
    // counts as confirmed too.
    const Case cases[] = {
        {{{"QSL_RCVD", "y"}}, {MarkChannel::card_received}, QslRoute::direct, {{"QSL_RCVD", "y"}}},
        {{{"QSL_RCVD", "YES"}},
         {MarkChannel::card_received},
         QslRoute::bureau,
         {{"QSL_RCVD", "Y"}, {"QSLRDATE", "20261004"}, {"QSL_RCVD_VIA", "B"}}},
        {{{"QSL_SENT", "N"}, {"QSL_SENT_VIA", "D"}},
         {MarkChannel::card_sent},
         std::nullopt,
         {{"QSL_SENT", "Y"}, {"QSLSDATE", "20261004"}, {"QSL_SENT_VIA", "D"}}},
        {{},
         {MarkChannel::card_received, MarkChannel::lotw},
         QslRoute::direct,
         {{"QSL_RCVD", "Y"},
          {"QSLRDATE", "20261004"},
          {"QSL_RCVD_VIA", "D"},
          {"LOTW_QSL_RCVD", "Y"},
          {"LOTW_QSLRDATE", "20261004"}}},
        {{{"QSL_RCVD", "Y"}, {"QSLRDATE", "20240101"}},
         {MarkChannel::card_received, MarkChannel::lotw},
         QslRoute::direct,
         {{"QSL_RCVD", "Y"}, {"QSLRDATE", "20240101"}, {"LOTW_QSL_RCVD", "Y"}, {"LOTW_QSLRDATE", "20261004"}}},
        {{{"EQSL_QSL_RCVD", "V"}}, {MarkChannel::eqsl}, QslRoute::direct, {{"EQSL_QSL_RCVD", "V"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Uuid id = add(with_fields(n++, c.before));
        // The reply counts contacts, not channels: the fourth case sets two channels and still
        // reports one change.
        const bool same = c.before == c.after;
        const std::string expected =
            same ? R"({"changed":0,"dry_run":false,"unchanged":1})" : R"({"changed":1,"dry_run":false,"unchanged":0})";
        EXPECT_EQ(reply(mark({id}, c.channels, c.via)), expected);
        EXPECT_EQ(current(id).fields, c.after);
    }
}

TEST_F(SelectionsTest, ADryRunCountsWhatTheRunThenWrites) {
    // b already carries the LoTW mark, so three contacts give two changed and one unchanged.
    const Uuid a = add(), b = add(with_fields(1, {{"LOTW_QSL_RCVD", "Y"}})), c = add(store::testing::sample_qso(2));
    const std::int64_t events = event_count();
    EXPECT_EQ(reply(mark({a, b, c}, {MarkChannel::lotw}, std::nullopt, true)),
              R"({"changed":2,"dry_run":true,"unchanged":1})");
    // The dry run adds no event and sends no notification, though it gives the same counts as the
    // real run.
    EXPECT_EQ(event_count(), events);
    EXPECT_EQ(changes(), 0);
    EXPECT_EQ(reply(mark({a, b, c}, {MarkChannel::lotw})), R"({"changed":2,"dry_run":false,"unchanged":1})");
    EXPECT_EQ(current(c).fields.at("LOTW_QSL_RCVD"), "Y");
    // One notification for the request, not one for each of the two contacts written.
    EXPECT_EQ(changes(), 1);
}

TEST_F(SelectionsTest, ATrashedContactAmongTheIdsRefusesTheWholeBatchDryRunsToo) {
    std::vector<Uuid> ids;
    for (int n = 0; n < 20; ++n) ids.push_back(add(store::testing::sample_qso(n)));
    // The trashed contact sits at position 10 of 21, with valid contacts before and after it, so a
    // check made only at either end of the list would miss it.
    ids.insert(ids.begin() + 10, add_trashed());
    const std::int64_t events = event_count();
    for (bool dry_run : {true, false})
        EXPECT_EQ(error_of([&] { reply(mark(ids, {MarkChannel::lotw}, std::nullopt, dry_run)); }),
                  "the selection holds a contact in the trash or in conflict");
    EXPECT_EQ(error_of([&] { reply(TrashContacts{by_ids(ids)}); }),
              "the selection holds a contact in the trash or in conflict");
    // Without a profile the request takes the assignment off. None of these contacts has one, yet
    // the batch is still refused.
    EXPECT_EQ(error_of([&] {
                  reply(AssignActivity{by_ids(ids), std::nullopt, false});
              }),
              "the selection holds a contact in the trash or in conflict");
    EXPECT_EQ(event_count(), events);
}

TEST_F(SelectionsTest, AStaleHeadAnywhereInTheBatchStoresNothing) {
    const Uuid a = add(), b = add(store::testing::sample_qso(1)), c = add(store::testing::sample_qso(2));
    {
        // The cache as read before b changed elsewhere, though current by
        // its change mark.
        auto s = open();
        // Keeps the contacts as they were before the write to b, old heads included.
        const auto before = contact_cache::cached_contacts(session().slot<contact_cache::ContactCacheSlot>(), s);
        logbooks::write_qso_change(s, b, model::put_change(store::testing::sample_qso(3)), heads(b));
        // Read again after the write, to obtain the version and change mark that belong to the new
        // state.
        const auto after = contact_cache::cached_contacts(session().slot<contact_cache::ContactCacheSlot>(), s);
        // Joins the old contacts and index to the new marks. The session then takes the cache as
        // current and the request works with b's outdated heads, which the write has to detect.
        session().slot<contact_cache::ContactCacheSlot>().publish(std::make_shared<const contact_cache::ContactCache>(
            contact_cache::ContactCache{before->contacts, before->index, after->views_version, after->changed}));
    }
    const std::int64_t events = event_count();
    const std::string stale = "stale or incomplete heads: read QSO and explicitly select current heads";
    EXPECT_EQ(error_of([&] { reply(mark({a, b, c}, {MarkChannel::lotw})); }), stale);
    EXPECT_EQ(error_of([&] { reply(TrashContacts{by_ids({a, b, c})}); }), stale);
    EXPECT_EQ(event_count(), events);
    // a and c had current heads and would have been accepted alone; they stay unmarked and out of
    // the trash because b failed.
    for (const Uuid& id : {a, c}) {
        EXPECT_FALSE(current(id).fields.contains("LOTW_QSL_RCVD"));
        EXPECT_FALSE(view(id).deleted);
    }
}

TEST_F(SelectionsTest, AWorkProfileIsAssignedOnceAndTakenOff) {
    model::Operating station;
    station.station_callsign = "SP5ABC";
    station.my_name = "Jan";
    // The lambda limits the store to saving the preset, and leaves the new id as a constant.
    const Uuid profile = [&] {
        auto s = open();
        return store::save_preset(s, std::nullopt, "Park", station);
    }();
    model::Qso named = store::testing::sample_qso(1);
    // b brings its own operator name, to show that assigning a profile fills gaps and does not
    // overwrite.
    named.fields["MY_NAME"] = "Ewa";
    const Uuid a = add(), b = add(named);
    // Taking a profile off contacts that have none counts as unchanged, not as an error.
    EXPECT_EQ(reply(AssignActivity{by_ids({a, b}), std::nullopt, false}),
              R"({"changed":0,"dry_run":false,"unchanged":2})");
    EXPECT_EQ(reply(AssignActivity{by_ids({a, b}), profile, true}), R"({"changed":2,"dry_run":true,"unchanged":0})");
    EXPECT_EQ(reply(AssignActivity{by_filter(), profile, false}), R"({"changed":2,"dry_run":false,"unchanged":0})");
    EXPECT_EQ(current(a).fields.at("APP_KORVALE_ACTIVITY_ID"), profile.to_string());
    EXPECT_EQ(current(a).fields.at("APP_KORVALE_ACTIVITY_NAME"), "Park");
    EXPECT_EQ(current(a).fields.at("MY_NAME"), "Jan");
    EXPECT_EQ(current(b).fields.at("MY_NAME"), "Ewa");
    // Assigning the same profile again finds its values in place, so nothing is written.
    EXPECT_EQ(reply(AssignActivity{by_ids({a, b}), profile, false}), R"({"changed":0,"dry_run":false,"unchanged":2})");

    // A station field emptied on one contact, then the profile renamed.
    model::Qso emptied = current(a);
    // Removes one value the profile had filled in. The next assignment finds a incomplete and b
    // complete, hence one changed and one unchanged.
    emptied.fields.erase("MY_NAME");
    {
        auto s = open();
        logbooks::write_qso_change(s, a, model::put_change(emptied), heads(a));
    }
    EXPECT_EQ(reply(AssignActivity{by_ids({a, b}), profile, false}), R"({"changed":1,"dry_run":false,"unchanged":1})");
    {
        auto s = open();
        store::update_preset(s, profile, "Park 2", station);
    }
    // Contacts hold a copy of the profile's name. The id still matches, but "Park" differs from
    // "Park 2", so both are written again.
    EXPECT_EQ(reply(AssignActivity{by_ids({a, b}), profile, false}), R"({"changed":2,"dry_run":false,"unchanged":0})");
    EXPECT_EQ(current(b).fields.at("APP_KORVALE_ACTIVITY_NAME"), "Park 2");

    EXPECT_EQ(reply(AssignActivity{by_ids({a, b}), std::nullopt, false}),
              R"({"changed":2,"dry_run":false,"unchanged":0})");
    EXPECT_FALSE(current(a).fields.contains("APP_KORVALE_ACTIVITY_ID"));
    EXPECT_FALSE(current(b).fields.contains("APP_KORVALE_ACTIVITY_NAME"));

    EXPECT_EQ(error_of([&] {
                  reply(AssignActivity{by_ids({a}), new_uuid_v4(), false});
              }),
              "there is no such work profile");
    {
        // A deleted profile fails in the same way as an id that never existed, even though its id
        // was once valid.
        auto s = open();
        store::delete_preset(s, profile);
    }
    set_message_language(0);
    EXPECT_EQ(error_of([&] { reply(AssignActivity{by_ids({a}), profile, false}); }), "nie ma takiego profilu pracy");
}

TEST_F(SelectionsTest, TrashingNamesTheContactsMovedInWalkOrder) {
    model::LogFilter nothing;
    // A filter that matches nothing is a success with zero counts and no "ids" key, unlike an
    // empty id list, which is an error.
    nothing.query = "no such call";
    const std::int64_t events = event_count();
    EXPECT_EQ(reply(TrashContacts{by_filter(nothing)}), R"({"changed":0,"dry_run":false,"unchanged":0})");
    EXPECT_EQ(event_count(), events);

    const Uuid a = add(), b = add(store::testing::sample_qso(1)), c = add(store::testing::sample_qso(2));
    // Taken before the move, as the reference for the order in which the reply must list the ids.
    const std::vector<Uuid> order = chosen(by_ids({c, a, b}));
    std::string ids;
    // Builds the inside of a JSON array: a quoted id first, then each further one with a comma in
    // front.
    for (const Uuid& id : order) ids += (ids.empty() ? "\"" : ",\"") + id.to_string() + "\"";
    EXPECT_EQ(reply(TrashContacts{by_ids({c, a, b})}),
              R"({"changed":3,"dry_run":false,"ids":[)" + ids + R"(],"unchanged":0})");
    for (const Uuid& id : {a, b, c}) EXPECT_TRUE(view(id).deleted);
}

}  // namespace
}  // namespace korvale::dispatch
