/*
 * Checks what the request entry does around the handlers: it sorts kinds into reading and
 * changing, notifies after changing ones, keeps the first rejection of a log entry and limits what
 * a mobile device may run. The table tests build one default request for every kind and compare it
 * with lists of names or with the table's own facts. The session tests make requests fail on
 * purpose and count the notifications. Rejections are read back from the store's meta rows under
 * the entry's id.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

#include "composition/session_services.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/guarded.hpp"
#include "logbooks/write.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "store/support/logbook.hpp"
#include "support.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;

// Turns a kind number known only at run time into a request of that type, by way of a table with
// one maker per index. The kind has to be below the number of indices, as the lookup does not
// check it.
template <std::size_t... I>
Request default_kind(std::size_t kind, std::index_sequence<I...>) {
    // The plus sign converts each captureless lambda to a plain function pointer, so that lambdas
    // of different types fit in one array. The array is static and built once.
    static const std::array<Request (*)(), sizeof...(I)> make = {+[]() -> Request { return KindAt<I>{}; }...};
    return make[kind]();
}
Request default_kind(std::size_t kind) { return default_kind(kind, std::make_index_sequence<kKindCount>{}); }

// The kinds that the tables below pin by name: the first 140 of the table.
// A kind added after them is held to its own facts.
constexpr std::size_t kPinnedKinds = kind_number<ClearLookupAnswers> + 1;

TEST(RequestClassTable, ThirtySixKindsAreReadOnlyAndTheDryRunKindsFollowTheirFlag) {
    const std::set<std::string_view> read_only = {"snapshot",
                                                  "qrz_accounts",
                                                  "eqsl_accounts",
                                                  "eqsl_waiting",
                                                  "lotw_accounts",
                                                  "qrz_waiting",
                                                  "lotw_sending",
                                                  "reviews",
                                                  "review",
                                                  "hamlib_models",
                                                  "serial_ports",
                                                  "rig_test",
                                                  "rig_identify",
                                                  "rotor_identify",
                                                  "check_update",
                                                  "history",
                                                  "peers",
                                                  "vocabulary",
                                                  "contact_history",
                                                  "log_stats",
                                                  "reference_marks",
                                                  "spot_marks",
                                                  "find_pairing",
                                                  "lookup",
                                                  "programs",
                                                  "sign_program",
                                                  "preview_program",
                                                  "evaluate_program",
                                                  "completion_entries",
                                                  "map_rows",
                                                  "published_programs",
                                                  "callsign_survey",
                                                  "contest_sessions",
                                                  "cabrillo",
                                                  "rows",
                                                  "statistics"};
    // A set drops repeated names, so this size also proves that no name was listed twice.
    ASSERT_EQ(read_only.size(), 36u);
    for (std::size_t k = 0; k < kKindCount; ++k) {
        // A default request has its dry run flag off, so the kinds with such a flag count as
        // changing in this loop.
        const Request r = default_kind(k);
        // Pinned kinds are judged by the names above, independently of the table. Later ones are
        // compared with their own entry in the table, so adding a kind does not mean editing the
        // list.
        const bool reads =
            k < kPinnedKinds ? read_only.contains(kind_name(k)) : kKindFacts[k].changes == Changes::nothing;
        EXPECT_EQ(classify(r), reads ? RequestClass::read_only : RequestClass::changing) << kind_name(k);
    }
    MarkConfirmation mark;
    AssignActivity assign;
    EXPECT_EQ(classify(mark), RequestClass::changing);
    EXPECT_EQ(classify(assign), RequestClass::changing);
    // The same two requests change class through the flag alone, so the class depends on the
    // request's content and not just on its kind.
    mark.dry_run = assign.dry_run = true;
    EXPECT_EQ(classify(mark), RequestClass::read_only);
    EXPECT_EQ(classify(assign), RequestClass::read_only);
}

using Entry = testing::SessionTest;

// A history of no contact, a link_peer without an identity and a
// mark_confirmation without channels fail at once; each error is a handler
// failure like any other and shows how the entry treats one.
TEST_F(Entry, AChangingKindNotifiesEvenWhenItFailsAndAReadOnlyOneNever) {
    // Fails, yet sends no notification, because the kind is read-only.
    EXPECT_THROW(run_request(session(), requests::History{}), Error);
    EXPECT_NO_THROW(run_request(session(), Peers{}));
    EXPECT_EQ(changes(), 0);
    EXPECT_THROW(run_request(session(), LinkPeer{}), Error);
    EXPECT_EQ(changes(), 1);
    MarkConfirmation dry_run;
    // The handler fails as it does without the flag, but a dry run is read-only and the count
    // stays at 1.
    dry_run.dry_run = true;
    EXPECT_THROW(run_request(session(), dry_run), Error);
    EXPECT_EQ(changes(), 1);
    // The same failure with the flag off raises the count to 2.
    EXPECT_THROW(run_request(session(), MarkConfirmation{}), Error);
    EXPECT_EQ(changes(), 2);
}

TEST_F(Entry, ClosingTwiceIsOneCloseAndSilencesTheCallbacks) {
    session().close_logbook_session();
    session().close_logbook_session();
    // A direct notification after the close must not reach the callback, and neither must the one
    // a failing changing request would send next.
    session().notify_changed();
    EXPECT_THROW(run_request(session(), ListenP2p{}), Error);
    EXPECT_EQ(changes(), 0);
    EXPECT_TRUE(session().closed());
    // A closed session still opens stores for the requests still running.
    EXPECT_NO_THROW(open());
}

TEST_F(Entry, TheFirstRejectionOfAnEntryIsKeptAndAnsweredForEveryLaterFailure) {
    const std::string id = new_uuid_v4_text();
    // An error with a cause: its message joins the two with a colon, and that joined text is what
    // gets stored.
    const Error first("the entry is invalid", Error("call is empty"));
    const Error answered = record_log_entry_rejection(session(), id, first);
    EXPECT_TRUE(answered.carries(kRecordedOutcome));
    EXPECT_EQ(answered.message(), "the entry is invalid: call is empty");
    auto s = open();
    // The row under the entry's id is what later failures of the same entry are answered from.
    EXPECT_EQ(store::load_meta<std::string>(s.connection, "desktop/rejected/" + id),
              "the entry is invalid: call is empty");

    // The message stays that of the first rejection. The new failure appears only at the end of
    // the full text, so the answer to the user is stable while the detail is kept.
    const Error again = record_log_entry_rejection(session(), id, Error("something else"));
    EXPECT_TRUE(again.carries(kRecordedOutcome));
    EXPECT_EQ(again.message(), "the entry is invalid: call is empty");
    EXPECT_EQ(again.full_text(), "the entry is invalid: call is empty: something else");
}

TEST_F(Entry, NoRejectionIsRecordedForALoggedEntryAContactOrAnUnopenableStore) {
    const Error failure("lost the answer");
    const std::string logged = new_uuid_v4_text();
    {
        auto s = open();
        // This mark says the entry was logged. A later failure must not turn it into a rejected
        // one, so the error comes back as it was.
        store::put_meta(s.connection, "desktop/logged/" + logged, true);
    }
    const Error a = record_log_entry_rejection(session(), logged, failure);
    EXPECT_FALSE(a.carries(kRecordedOutcome));
    EXPECT_EQ(a.message(), "lost the answer");

    auto s = open();
    const Uuid contact = new_uuid_v4();
    // Here there is no such mark, but a contact with the entry's id exists, which is enough to
    // keep a rejection from being recorded.
    logbooks::write_qso_change(s, contact, model::put_change(store::testing::sample_qso()), {});
    const Error b = record_log_entry_rejection(session(), contact.to_string(), failure);
    EXPECT_FALSE(b.carries(kRecordedOutcome));
    EXPECT_FALSE(store::load_meta<std::string>(s.connection, "desktop/rejected/" + contact.to_string()));

    // The folder does not exist, so no store can be opened. The call still returns an error
    // without the recorded mark instead of throwing one of its own.
    composition::HandledSession nowhere(dir_.path() / "missing", identities_.store);
    EXPECT_FALSE(record_log_entry_rejection(nowhere, new_uuid_v4_text(), failure).carries(kRecordedOutcome));
}

TEST_F(Entry, AFailedLogEntryThroughTheEntryIsRecordedAndNotifies) {
    {
        // Gives the entry a station, band and mode, so the reference below is what it fails on.
        model::Operating op;
        op.station_callsign = "SP5ABC";
        op.band = "20m";
        op.mode = "CW";
        auto s = open();
        store::save_operating(s.connection, op);
    }
    LogEntry entry;
    entry.id = new_uuid_v4();
    entry.entry.call = "DL1XYZ";
    // A reference marked as local is put among the remote ones, which the handler refuses.
    entry.entry.remote_references = {model::Reference{"POTA", "DE-0001", model::Side::local}};
    // The first attempt records the rejection and the second meets the recorded one; both have to
    // answer alike.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            run_request(session(), entry);
            FAIL() << "log_entry answered";
        } catch (const Error& e) {
            EXPECT_TRUE(e.carries(kRecordedOutcome));
            EXPECT_EQ(e.message(), "expected remote reference");
        }
    }
    auto s = open();
    EXPECT_EQ(store::load_meta<std::string>(s.connection, "desktop/rejected/" + entry.id.to_string()),
              "expected remote reference");
    // Each failed attempt notifies, the repeated one too.
    EXPECT_EQ(changes(), 2);
}

TEST_F(Entry, TheMobileGateAdmitsFifteenKindsAndRunsNothingElse) {
    std::vector<std::string_view> admitted;
    for (std::size_t k = 0; k < kKindCount; ++k) {
        // Kinds after the pinned ones are checked one by one against their table entry and stay
        // out of the list compared below.
        if (k >= kPinnedKinds)
            EXPECT_EQ(admitted_on_mobile(default_kind(k)), kKindFacts[k].field == FieldDevice::may_send)
                << kind_name(k);
        else if (admitted_on_mobile(default_kind(k)))
            admitted.push_back(kind_name(k));
    }
    // Compared as a vector, so the names have to appear in the order of the kinds table.
    EXPECT_EQ(admitted,
              (std::vector<std::string_view>{"snapshot", "set_sync_preferences", "init", "listen", "listen_p2p", "join",
                                             "remember", "sync", "vocabulary", "find_pairing", "request_pairing",
                                             "lookup", "set_lookup", "clear_lookup", "save_preset"}));
    try {
        // Logging is a changing kind and would notify even on failure. The count of zero below
        // therefore shows that the gate refused it before the entry ran it.
        mobile_request_gate(session(), LogEntry{});
        FAIL() << "log_entry ran on mobile";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "command is unavailable on mobile");
    }
    EXPECT_EQ(changes(), 0);
}

}  // namespace
}  // namespace korvale::dispatch
