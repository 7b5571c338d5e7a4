// The write authorization kept for a logbook session: the checks run once
// while nothing they read changes, and afresh after any change of the
// grant, a revocation, the identity or the context, with the answers an
// uncached store gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "crypto/envelope.hpp"
#include "crypto/identity.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "store/authorize.hpp"
#include "store/support/errors.hpp"

namespace korvale::logbooks {
namespace {

using store::testing::full_error_of;
using testing::sample_qso;

const std::string kWritten = "no error";  // full_error_of's answer when nothing was thrown

// The session and the fixture share one cache object, so a test can read checks_run() from cache_
// while the writes go through the session.
class WriteAuthorization : public testing::OpenLogbook {
protected:
    void SetUp() override {
        OpenLogbook::SetUp();
        s().authorization = cache_;
    }

    // A logbook of its own with an empty cache.
    void found_another(int n) {
        // The arguments of emplace are evaluated before it destroys the old value, so without this
        // reset the previous store would still be open while init_store creates the next one.
        store_.reset();
        store_.emplace(init_store(dir_.path() / ("book" + std::to_string(n)), "shack", true, storage_.store));
        cache_ = std::make_shared<store::WriteAuthorization>();
        s().authorization = cache_;
    }

    // The answer of one creation: kWritten, or its error.
    std::string write_one(int n) {
        return full_error_of([&] { write_qso_change(s(), new_uuid_v4(), model::put_change(sample_qso(n)), {}); });
    }

    // The same creation's answer from a store without the cache.
    std::string write_uncached(int n) {
        // With no cache on the session, this write adds nothing to cache_'s count, which the
        // change test relies on. write_one returns a refusal as text, so the line that puts the
        // cache back is still reached.
        s().authorization = nullptr;
        std::string answer = write_one(n);
        s().authorization = cache_;
        return answer;
    }

    void execute(const std::string& sql, const std::string& value) {
        store::Statement st(s().connection, sql);
        st.bind(1, std::string_view(value));
        st.step();
    }

    std::string device_id() { return store::load_identity(s().connection).device.id.to_string(); }

    std::shared_ptr<store::WriteAuthorization> cache_ = std::make_shared<store::WriteAuthorization>();
};

TEST_F(WriteAuthorization, TheChecksRunOnceWhileNothingTheyReadChanges) {
    // The first creation runs the checks and the other four reuse the result. The events these
    // writes append therefore do not count as a change of what the checks read.
    for (int i = 0; i < 5; ++i) ASSERT_EQ(write_one(i), kWritten);
    EXPECT_EQ(cache_->checks_run(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM events"), 5);
}

TEST_F(WriteAuthorization, EachChangeOfWhatTheChecksReadRunsThemAgainWithTheirOwnAnswer) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool refused;
    };
    const std::vector<Case> cases{
        {"a grant signed again for a renamed device",
         [&] {
             // The new grant names the same collection and device id and is signed with the
             // authority's secret, so it holds and just its text differs. The write must pass, yet
             // only after a second run of the checks.
             const auto identity = store::load_identity(s().connection);
             const auto secrets = crypto::load_identity_secrets(*storage_.store, identity.secret_id);
             crypto::Device device = identity.device;
             device.name = "renamed shack";
             const auto grant = crypto::sign_envelope(crypto::Grant{store::require_context(s()).collection, device},
                                                      secrets.authority_secret->text(), crypto::tag::grant);
             store::Statement st(s().connection, "UPDATE grants SET json=? WHERE id=?");
             const std::string text = json::to_canonical(grant), id = device.id.to_string();
             st.bind(1, std::string_view(text));
             st.bind(2, std::string_view(id));
             st.step();
         },
         false},
        {"a grant whose signature no longer holds",
         [&] { execute("UPDATE grants SET json=replace(json,'shack','shed') WHERE id=?", device_id()); }, true},
        {"the grant gone", [&] { execute("DELETE FROM grants WHERE id=?", device_id()); }, true},
        {"this device revoked", [&] { execute("INSERT INTO revocations(id,json) VALUES (?,'{}')", device_id()); },
         true},
        {"an identity whose signing key is not the stored one",
         [&] {
             // The public key of a fresh secret goes into the stored identity while secure storage
             // keeps the old secret, so the two no longer belong together.
             execute("UPDATE meta SET json=json_set(json,'$.device.signing_key',?) WHERE id='identity'",
                     crypto::public_key_hex_from_secret(crypto::generate_secret_hex()));
         },
         true},
        {"the context gone", [&] { execute("DELETE FROM meta WHERE id=?", "context"); }, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Several changes leave the logbook unable to accept writes, so every case starts with a
        // new store and a cache whose count is 0.
        found_another(static_cast<int>(i));
        ASSERT_EQ(write_one(0), kWritten);
        ASSERT_EQ(cache_->checks_run(), 1u);
        c.change();
        const std::string answer = write_one(1);
        EXPECT_EQ(cache_->checks_run(), 2u);
        EXPECT_EQ(answer, write_uncached(2));
        EXPECT_EQ(answer != kWritten, c.refused) << answer;
        // A refusal is never cached: the next write checks again.
        EXPECT_EQ(write_one(3), answer);
        // Refused: one run before the change, one for write_one(1) and one for write_one(3) make
        // 3. Accepted: write_one(3) reuses the second run, so the count stays at 2.
        EXPECT_EQ(cache_->checks_run(), c.refused ? 3u : 2u);
    }
}

}  // namespace
}  // namespace korvale::logbooks
