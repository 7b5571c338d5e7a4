// The lookup requests on a real session and logbook, the directories being
// the hand-written fakes: the signed-in clients kept between lookups, the
// stored answer of the last three days, the account list's changes.
#include "handlers/services/lookup.hpp"

#include <gtest/gtest.h>

#include "composition/support/session_fixture.hpp"
#include "handlers/fetcher_slot.hpp"
#include "logbooks/lookup_accounts.hpp"
#include "lookup/run.hpp"
#include "lookup/support/fake_directory.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

using lookup::testing::FakeDirectory;
using lookup::testing::FakeFetcher;
using testing_support::error_of;

// Checks the lookup handlers on a session whose web fetcher is replaced by one that routes to two
// fake directories. connect stores an account and ask looks a call up; the answer comes from a
// directory, from the profile stored in the logbook, or from the first with gaps filled from the
// second. Tests steer this through the directories' records and query errors and through stored
// profiles of a chosen age, then read replies, sign-in counts and what is stored. The fixed time
// makes those ages exact to the second.
const UtcTime kLookupNow{1714564800, 0};  // 2024-05-01T12:00:00Z

class LookupRequests : public testing::SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        session().slot<handlers::WebFetcherSlot>().set(fetcher_);
        // The fetcher gets the addresses of the fixture's own directories, so a record or an error
        // set later in a test counts from the next request on.
        fetcher_->route(model::Provider::qrz, &qrz_);
        fetcher_->route(model::Provider::ham_qth, &hamqth_);
        // The directories give different places for the same call, Warszawa and Wawa, so the reply
        // shows which one answered.
        qrz_.records["SP5XYZ"] = "<call>SP5XYZ</call><fname>Jan</fname><addr2>Warszawa</addr2>";
        hamqth_.records["SP5XYZ"] = "<callsign>sp5xyz</callsign><nick>Jan</nick><qth>Wawa</qth>";
    }
    // The spaces around the user name must be trimmed before it is stored, and the password holds
    // characters that have a meaning in URLs and XML. Without verify the account is stored and no
    // sign-in takes place.
    void connect(requests::Provider p, std::string password = "pa;ss&w=rd", bool verify = false) {
        set_lookup(session(), {p, " sp5abc ", SecretBytes::from_text(password), verify});
    }
    LookupReply ask(std::string call = "sp5xyz") { return handle_lookup(session(), {call}, clock_); }
    std::vector<model::LookupAccount> accounts() {
        store::Store s = open();
        return logbooks::load_lookup_accounts(s);
    }
    // Stores a profile directly, without a lookup. The age counts back from kLookupNow, so -1
    // means observed one second in the future.
    void cache(std::int64_t age_seconds, std::string grid = "JO91ab") {
        model::Profile p;
        p.call = "SP5XYZ";
        p.name = "Jan";
        p.display_name = "Jan Kowalski";
        p.gridsquare = std::move(grid);
        p.provider = "qrz.com";
        p.observed_at = {kLookupNow.seconds - age_seconds, 0};
        store::Store s = open();
        logbooks::cache_lookup_profile(s, "SP5XYZ", lookup::attach_profile_sources(p));
    }
    std::optional<model::SourcedProfile> cached() {
        store::Store s = open();
        return logbooks::load_cached_lookup_profile(s, "SP5XYZ");
    }

    FixedClock clock_{kLookupNow};
    FakeDirectory qrz_{model::Provider::qrz};
    FakeDirectory hamqth_{model::Provider::ham_qth};
    std::shared_ptr<FakeFetcher> fetcher_ = std::make_shared<FakeFetcher>();
};

TEST_F(LookupRequests, ClientsStaySignedInUntilTheAccountsChange) {
    connect(requests::Provider::qrz);
    EXPECT_EQ(ask().profile->qth, "Warszawa");
    // The directory has a record for SP5XYZ only, so the prefix and the suffix must be taken off
    // to find it.
    EXPECT_EQ(ask("DL/SP5XYZ/P").profile->qth, "Warszawa");
    EXPECT_EQ(qrz_.sign_ins(), 1);
    connect(requests::Provider::ham_qth);
    ASSERT_TRUE(ask().profile);
    // Adding an account drops the clients kept so far, so QRZ signs in a second time. Removing one
    // does the same to HamQTH below, whose count goes from 1 to 2.
    EXPECT_EQ(qrz_.sign_ins(), 2);
    EXPECT_EQ(hamqth_.sign_ins(), 1);
    clear_lookup(session(), {requests::Provider::qrz});
    EXPECT_EQ(ask().profile->provider, "hamqth.com");
    EXPECT_EQ(hamqth_.sign_ins(), 2);
}

TEST_F(LookupRequests, TheReplyAsThePageReadsIt) {
    connect(requests::Provider::qrz);
    // The request entry hands the page every object in key order.
    const auto written = [&](std::string call) {
        json::Value v = json::to_value(ask(std::move(call)));
        v.sort_members();
        return json::write_compact(v);
    };
    const std::string text = written("sp5xyz");
    EXPECT_NE(text.find(R"("cache_observed_at":null,"cached":false,"cached_fields":[],)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("sources":{"NAME":"qrz.com","QTH":"qrz.com"})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("provider":"qrz.com")"), std::string::npos) << text;
    // A call the directory does not know gives a reply with a null profile, not an error.
    EXPECT_EQ(written("SP9NONE"),
              R"({"cache_observed_at":null,"cached":false,"cached_fields":[],"profile":null,"sources":{}})");
}

TEST_F(LookupRequests, RefusedBeforeTheDirectoriesAreAsked) {
    EXPECT_EQ(error_of([&] { ask(" "); }), "podaj znak do wyszukania");
    EXPECT_EQ(error_of([&] { ask(); }), "data lookup is not set up");
    // The refusal is the same as the one before; its text follows the language set at the time of
    // the call.
    set_message_language(0);
    EXPECT_EQ(error_of([&] { ask(); }), "nie skonfigurowano uzupełniania danych");
    EXPECT_TRUE(fetcher_->seen().empty());
}

TEST_F(LookupRequests, TheStoredAnswerCountsWhileYoungerThanThreeDays) {
    // No account is connected, so a stored answer that does not count leaves only the set-up
    // error. Three days are 3 * 86400 = 259200 s: 259199 still counts, 259200 does not, nor does a
    // time ahead of the clock.
    struct Case {
        std::int64_t age;
        bool counts;
    } cases[] = {{0, true}, {259199, true}, {259200, false}, {-1, false}};
    for (const auto& c : cases) {
        cache(c.age);
        const std::string outcome = error_of([&] {
            const auto reply = ask();
            EXPECT_TRUE(reply.cached);
            EXPECT_EQ(reply.cached_fields, (std::vector<std::string>{"NAME", "DISPLAY_NAME", "GRIDSQUARE"}));
            EXPECT_EQ(reply.sources.at("GRIDSQUARE"), "qrz.com");
        });
        EXPECT_EQ(outcome, c.counts ? "no error" : "data lookup is not set up") << c.age;
    }
    // A stored time that does not read is no stored answer.
    {
        store::Store s = open();
        // Written as raw JSON, because cache() can only store a time that is valid.
        store::put_meta_json(s.connection, "lookup_cache/SP5XYZ",
                             R"({"version":2,"profile":{"call":"SP5XYZ","provider":"qrz.com",)"
                             R"("observed_at":"yesterday","name":"Jan"},"sources":{}})");
    }
    EXPECT_EQ(error_of([&] { ask(); }), "data lookup is not set up");
}

TEST_F(LookupRequests, AFreshAnswerTakesGapsFromTheStoredOneAndReplacesIt) {
    connect(requests::Provider::qrz);
    // 172800 s old, so young enough to fill gaps; counted back from noon on 1 May this gives the
    // 2024-04-29T12:00:00Z expected below.
    cache(2 * 86400);
    const auto reply = ask();
    // The reply counts as fresh although two of its fields are borrowed. NAME is not among them,
    // as the directory gave it.
    EXPECT_FALSE(reply.cached);
    EXPECT_EQ(reply.profile->gridsquare, "JO91ab");
    // The fresh name is the stored one: its display name is taken too.
    EXPECT_EQ(reply.cached_fields, (std::vector<std::string>{"DISPLAY_NAME", "GRIDSQUARE"}));
    EXPECT_EQ(reply.cache_observed_at, "2024-04-29T12:00:00Z");
    EXPECT_EQ(reply.sources.at("GRIDSQUARE"), "qrz.com");
    const auto stored = cached();
    ASSERT_TRUE(stored);
    // Only the directory's own answer is stored, without the borrowed grid. Otherwise an old value
    // would take on today's time and could outlive the three days through repeated lookups.
    EXPECT_EQ(stored->profile.gridsquare, "");
    EXPECT_EQ(stored->profile.observed_at, kLookupNow);

    // With the directory failing, the stored answer stands in.
    qrz_.query_error = "Quota exceeded";
    EXPECT_TRUE(ask().cached);
}

TEST_F(LookupRequests, AnUnreadablePasswordLeavesTheOtherDirectory) {
    connect(requests::Provider::qrz);
    connect(requests::Provider::ham_qth);
    // QRZ was connected first, so the front account is its own. The new bytes are not valid UTF-8,
    // so its password cannot be read while HamQTH's still can.
    identities_.replace(accounts().front().secret, "\xff\xfe");
    const auto reply = ask();
    EXPECT_EQ(reply.profile->provider, "hamqth.com");
    // This leaves only QRZ with its damaged password, so no directory can be asked any more.
    clear_lookup(session(), {requests::Provider::ham_qth});
    // The failure falls back to the answer just stored, else it is the reply.
    EXPECT_TRUE(ask().cached);
    EXPECT_EQ(error_of([&] { ask("SP9NONE"); }), "the password in the keychain is damaged");
}

TEST_F(LookupRequests, AVerifiedAccountIsStoredOnlyWhenTheDirectoryTakesIt) {
    connect(requests::Provider::qrz);
    const auto before = accounts();
    // The sign-in is tried before anything is saved, so a mistyped password costs neither the
    // account nor the working password behind it.
    EXPECT_EQ(error_of([&] { connect(requests::Provider::qrz, "wrong", true); }),
              "qrz.com: Username/password incorrect");
    EXPECT_EQ(accounts(), before);
    EXPECT_EQ(identities_.store->load(before.front().secret).text(), "pa;ss&w=rd");

    EXPECT_EQ(error_of([&] {
                  set_lookup(session(), {requests::Provider::qrz, " ", SecretBytes::from_text("x"), true});
              }),
              "enter a user name");
    EXPECT_EQ(error_of([&] {
                  set_lookup(session(), {requests::Provider::qrz, "sp5abc", SecretBytes(), true});
              }),
              "enter a password");
    // Still 0: the first account was stored unverified, the wrong password was not accepted, and
    // the blank user name and empty password were refused without a sign-in.
    EXPECT_EQ(qrz_.sign_ins(), 0);

    connect(requests::Provider::qrz, "pa;ss&w=rd", true);
    EXPECT_EQ(qrz_.sign_ins(), 1);
    ASSERT_EQ(accounts().size(), 1u);
    // Storing the account again makes a new keychain entry, even with the same password, so the
    // old reference must not be relied on afterwards.
    EXPECT_NE(accounts().front().secret, before.front().secret);
    EXPECT_EQ(accounts().front().username, "sp5abc");
}

TEST_F(LookupRequests, MovingChangesTheOrderOnlyBetweenNeighbours) {
    connect(requests::Provider::qrz);
    connect(requests::Provider::ham_qth);
    const auto order = [&] {
        std::vector<model::Provider> out;
        for (const auto& a : accounts()) out.push_back(a.provider);
        return out;
    };
    using model::Provider;
    // true moves an account up and false down. QRZ is already first here, and last in the third
    // move; a move past either end is accepted and changes nothing.
    move_lookup(session(), {requests::Provider::qrz, true});
    EXPECT_EQ(order(), (std::vector{Provider::qrz, Provider::ham_qth}));
    move_lookup(session(), {requests::Provider::qrz, false});
    EXPECT_EQ(order(), (std::vector{Provider::ham_qth, Provider::qrz}));
    move_lookup(session(), {requests::Provider::qrz, false});
    EXPECT_EQ(order(), (std::vector{Provider::ham_qth, Provider::qrz}));
}

// The answer is kept under the call that was asked, even when the directory
// names another one: an alias answered with the holder's main call stands in
// for the alias only, and never for the main call.
TEST_F(LookupRequests, TheStoredAnswerBelongsToTheCallAsked) {
    connect(requests::Provider::qrz);
    qrz_.records["SP5ALIAS"] = "<call>SP5XYZ</call><fname>Jan</fname><addr2>Warszawa</addr2>";
    EXPECT_EQ(ask("sp5alias").profile->call, "SP5XYZ");
    qrz_.query_error = "Quota exceeded";
    // Asked in lower case before and in capitals now: both find the same stored answer.
    EXPECT_TRUE(ask("SP5ALIAS").cached);
    EXPECT_EQ(error_of([&] { ask("SP5XYZ"); }), "qrz.com: Quota exceeded");
    // cached() reads under SP5XYZ, the call named inside the answer, and nothing was stored there.
    EXPECT_FALSE(cached());
}

TEST_F(LookupRequests, ForgottenAnswersNoLongerStandInForTheDirectory) {
    connect(requests::Provider::qrz);
    ask();
    ask("SP5ALIAS");  // unknown: nothing stored
    qrz_.query_error = "Quota exceeded";
    EXPECT_TRUE(ask().cached);
    // Only the answer for SP5XYZ was stored, hence 1. Clearing again finds nothing and is not an
    // error.
    EXPECT_EQ(clear_lookup_answers(session()).removed, 1u);
    EXPECT_EQ(clear_lookup_answers(session()).removed, 0u);
    EXPECT_EQ(error_of([&] { ask(); }), "qrz.com: Quota exceeded");
    // The accounts and the signed-in client stay.
    qrz_.query_error.clear();
    EXPECT_EQ(ask().profile->qth, "Warszawa");
    EXPECT_EQ(accounts().size(), 1u);
    // One sign-in serves the whole test: neither the failed queries nor the clearing dropped the
    // client.
    EXPECT_EQ(qrz_.sign_ins(), 1);
}

}  // namespace
}  // namespace korvale::handlers
