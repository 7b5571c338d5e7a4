// Lookup runs over both fake directories: precedence by arrival, merging
// with sources, unknown calls, failures, the one deadline; and the cache
// and profile-page rules.
#include "lookup/run.hpp"

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "lookup/support/fake_directory.hpp"
#include "support/error_of.hpp"
#include "support/eventually.hpp"

namespace korvale::lookup {
namespace {

using namespace std::chrono_literals;
using testing::FakeDirectory;
using testing::FakeFetcher;
using testing::kAt;
using testing_support::error_of;

// Both directories answer through one fake fetcher that can delay or hold each of them separately.
// The contexts are shared pointers because the worker threads of a run keep their own references
// and may outlive the call.
class LookupRun : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        fetcher_->route(model::Provider::qrz, &qrz_);
        fetcher_->route(model::Provider::ham_qth, &hamqth_);
        // The records overlap only in call and name. The name shows which answer came first, and
        // the remaining fields show what was filled in from the other.
        qrz_.records["SP5XYZ"] =
            "<call>SP5XYZ</call><fname>Jan</fname><name>Kowalski</name><addr2>Warszawa</addr2><email>q@x.pl</email>";
        hamqth_.records["SP5XYZ"] = "<callsign>sp5xyz</callsign><nick>Janek</nick><grid>KO02ab</grid>";
    }
    // Order matters: held requests are released first, or the workers would not finish. The wait
    // then lasts until the fixture holds the only reference to each context, because the fakes the
    // workers use are members that are about to be destroyed.
    void TearDown() override {
        fetcher_->hang(model::Provider::qrz, false);
        fetcher_->hang(model::Provider::ham_qth, false);
        // Workers of a run that gave up still hold the fakes.
        EXPECT_TRUE(testing_support::eventually(
            [&] { return qrz_context_.use_count() == 1 && hamqth_context_.use_count() == 1; }));
        set_message_language(0);
    }
    std::optional<model::SourcedProfile> run(std::chrono::milliseconds limit = kLookupRunLimit) {
        return lookup_callsign_thread({qrz_context_, hamqth_context_}, "SP5XYZ", kAt, limit);
    }

    FakeDirectory qrz_{model::Provider::qrz};
    FakeDirectory hamqth_{model::Provider::ham_qth};
    std::shared_ptr<FakeFetcher> fetcher_ = std::make_shared<FakeFetcher>();
    std::shared_ptr<LookupContext> qrz_context_ =
        std::make_shared<LookupContext>(model::Provider::qrz, "sp5abc", SecretBytes::from_text("pa;ss&w=rd"), fetcher_);
    std::shared_ptr<LookupContext> hamqth_context_ = std::make_shared<LookupContext>(
        model::Provider::ham_qth, "sp5abc", SecretBytes::from_text("pa;ss&w=rd"), fetcher_);
};

TEST_F(LookupRun, TheFirstAnswerWinsAndTheSecondFillsGaps) {
    // The delay makes HamQTH arrive first, so its name "Janek" stays and QRZ only fills gaps.
    fetcher_->delay(model::Provider::qrz, 300ms);
    const auto got = run();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->profile.call, "SP5XYZ");
    EXPECT_EQ(got->profile.name, "Janek");
    // Between two fresh answers the display name is taken although the names differ, unlike with a
    // cached profile.
    EXPECT_EQ(got->profile.display_name, "Jan Kowalski");
    EXPECT_EQ(got->profile.qth, "Warszawa");
    EXPECT_EQ(got->profile.gridsquare, "KO02ab");
    EXPECT_EQ(got->profile.provider, "hamqth.com + qrz.com");
    // Each filled field is credited to the directory it came from; the call gets no entry.
    const std::map<std::string, std::string> sources{{"NAME", "hamqth.com"},
                                                     {"GRIDSQUARE", "hamqth.com"},
                                                     {"DISPLAY_NAME", "qrz.com"},
                                                     {"QTH", "qrz.com"},
                                                     {"EMAIL", "qrz.com"}};
    EXPECT_EQ(got->sources, sources);
}

TEST_F(LookupRun, UnknownAndEmptyAnswersCountAsAnswers) {
    hamqth_.records.clear();
    qrz_.password = "changed";
    EXPECT_EQ(run(), std::nullopt);  // one unknown, one failed: no error

    qrz_.password = hamqth_.password;
    // A record with nothing but the call tells the user nothing and counts as unknown.
    qrz_.records["SP5XYZ"] = "<call>SP5XYZ</call>";
    EXPECT_EQ(run(), std::nullopt);

    hamqth_.records["SP5XYZ"] = "<nick>Janek</nick>";
    // QRZ still has only the call to offer, so it adds nothing and is not named, whichever answer
    // comes first.
    EXPECT_EQ(run()->profile.provider, "hamqth.com");
}

TEST_F(LookupRun, WithNoAnswerTheFirstFailureIsReported) {
    hamqth_.password = "changed";
    qrz_.password = "changed";
    // Delays QRZ so that the HamQTH failure is certain to be the first one.
    fetcher_->delay(model::Provider::qrz, 200ms);
    EXPECT_EQ(error_of([&] { run(); }), "hamqth.com: Wrong user name or password");
    // With no directories to ask the result is empty, not an error.
    EXPECT_EQ(lookup_callsign_thread({}, "SP5XYZ", kAt, kLookupRunLimit), std::nullopt);
}

TEST_F(LookupRun, AHeldDirectoryDoesNotHoldTheRunPastItsDeadline) {
    fetcher_->hang(model::Provider::qrz, true);
    fetcher_->hang(model::Provider::ham_qth, true);
    // The text speaks of 3 seconds even though this run was given 200 ms.
    EXPECT_EQ(error_of([&] { run(200ms); }), "The directory did not respond within 3 seconds.");
    // The run came back while both requests were still held.
    EXPECT_EQ(fetcher_->held(), 2);
    set_message_language(0);
    EXPECT_EQ(error_of([&] { run(100ms); }), "Katalog nie odpowiedział w ciągu 3 sekund.");
    fetcher_->hang(model::Provider::ham_qth, false);
    // One held, one answering: at the deadline the answer stands.
    EXPECT_EQ(run(500ms)->profile.name, "Janek");

    // A failure that arrived before the deadline is reported instead.
    hamqth_.password = "changed";
    // The password matters only at sign-in. With the key still kept, the query would succeed and
    // there would be no failure to report.
    hamqth_context_->session.with([](auto& k) { k.reset(); });
    EXPECT_EQ(error_of([&] { run(300ms); }), "hamqth.com: Wrong user name or password");
}

// A cached display name belongs to a person, so it is taken only if the fresh name is blank or
// equal after trimming and ignoring case: "JAN " matches "Jan", "Janek" does not.
TEST(ProfileMerging, CachedDisplayNameOnlyForTheSameName) {
    model::Profile cached_profile{"SP5XYZ", "Jan", "Jan Kowalski", "Warszawa", "JO91ab", "", "", "", "", "", "",
                                  "",       "",    false,          "qrz.com",  kAt};
    const model::SourcedProfile cached = attach_profile_sources(cached_profile);
    struct Case {
        std::string fresh_name;
        bool takes_display_name;
    } cases[] = {{"JAN ", true}, {"", true}, {"Janek", false}, {"ŁUKASZ", false}};
    for (const auto& c : cases) {
        model::Profile p;
        p.call = "SP5XYZ";
        p.name = c.fresh_name;
        p.qth = "Kraków";
        p.provider = "hamqth.com";
        model::SourcedProfile fresh = attach_profile_sources(p);
        const auto taken = merge_cached_profile(fresh, cached);
        // The returned list names the fields taken from the cache, in this order. A blank fresh
        // name is filled first, so NAME comes before DISPLAY_NAME. QTH is missing because the
        // fresh value "Kraków" is kept.
        std::vector<std::string> expected;
        if (c.fresh_name.empty()) expected.push_back("NAME");
        if (c.takes_display_name) expected.push_back("DISPLAY_NAME");
        expected.push_back("GRIDSQUARE");
        EXPECT_EQ(taken, expected) << c.fresh_name;
        EXPECT_EQ(fresh.profile.qth, "Kraków");
        EXPECT_EQ(fresh.profile.gridsquare, "JO91ab");
        EXPECT_EQ(fresh.sources.at("GRIDSQUARE"), "qrz.com");
        EXPECT_EQ(fresh.profile.provider, "hamqth.com + qrz.com");
    }
    // Names that differ in case only under a full mapping count as the same.
    model::Profile lower = cached_profile;
    lower.name = "łukasz";
    model::Profile upper;
    upper.name = "ŁUKASZ";
    upper.provider = "hamqth.com";
    model::SourcedProfile fresh = attach_profile_sources(upper);
    merge_cached_profile(fresh, attach_profile_sources(lower));
    EXPECT_EQ(fresh.profile.display_name, "Jan Kowalski");
}

// Blanks count as no value, so two spaces fill nothing. When nothing is taken, the second provider
// is not credited and its incomplete flag is not carried over.
TEST(ProfileMerging, NothingTakenKeepsTheProvider) {
    model::Profile a;
    a.name = "Jan";
    a.provider = "hamqth.com";
    model::Profile b = a;
    b.provider = "qrz.com";
    b.incomplete = true;
    b.qth = "  ";
    const model::Profile merged = merge_profile_fields(a, b);
    EXPECT_EQ(merged.provider, "hamqth.com");
    EXPECT_FALSE(merged.incomplete);
    b.qth = "Warszawa";
    EXPECT_EQ(merge_profile_fields(a, b).provider, "hamqth.com + qrz.com");
    // The label already contains qrz.com, so taking another field from it does not add the name
    // twice.
    a.provider = "qrz.com + hamqth.com";
    EXPECT_EQ(merge_profile_fields(a, b).provider, "qrz.com + hamqth.com");
}

// The call is trimmed and upper-cased, and its slash is kept in the path. Up to 20 characters are
// accepted; 21, an inner space or an empty call give no link. The label has to be exactly one
// directory, so a merged profile has no page.
TEST(ProfilePage, Links) {
    const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
        {"hamqth.com", " sp5abc/p ", "https://www.hamqth.com/SP5ABC/P"},
        {"qrz.com", "sp5abc", "https://www.qrz.com/db/SP5ABC"},
        {"qrz.com", std::string(20, 'A'), "https://www.qrz.com/db/" + std::string(20, 'A')},
        {"qrz.com", std::string(21, 'A'), std::nullopt},
        {"qrz.com", "SP5 ABC", std::nullopt},
        {"qrz.com", "", std::nullopt},
        {"hamqth.com + qrz.com", "SP5ABC", std::nullopt},
        {"qrz", "SP5ABC", std::nullopt},
    };
    for (const auto& [label, call, url] : cases) EXPECT_EQ(lookup_profile_url(label, call), url) << label << call;
}

}  // namespace
}  // namespace korvale::lookup
