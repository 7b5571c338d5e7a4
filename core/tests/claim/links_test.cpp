// Linking peers and the identities the links make trusted.
#include "claim/links.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

#include "base/text.hpp"
#include "claim/claims.hpp"
#include "claim/signing.hpp"
#include "claim/support/operators.hpp"
#include "logbooks/membership.hpp"
#include "support/claim_samples.hpp"
#include "support/error_of.hpp"

namespace korvale::claim {
namespace {

using testing_support::error_of;
using testing_support::full_error_of;
using testing_support::claims::Operator;
using testing_support::claims::public_of;

// Both are public keys made from sample secrets, in lowercase hex, and neither is alpha's own
// identity, which link_peer refuses.
const std::string kPeer = public_of(testing_support::claims::kStranger);
const std::string kOther = public_of(testing_support::claims::kAuthority);

// GoogleTest builds a new fixture, and so a new operator, for each test. The helpers write signed
// links straight into the table, so a test can store rows that link_peer would refuse.
class Links : public ::testing::Test {
protected:
    Operator alpha{"alpha shack"};

    // Signs the record as given: the test with an offset timestamp needs a good signature over
    // content that breaks a rule.
    SignedPeerLink signed_link(PeerLinkRecord record, std::string_view secret) {
        return sign_peer_link(std::move(record), secret);
    }
    PeerLinkRecord record(std::string identity, std::string label = "x") {
        return {std::string(kPeerLinkFormat), alpha.collection(), std::move(identity), std::move(label),
                "2024-05-01T12:00:00Z"};
    }
    // Gives the text as an owned string, so a test can hold it while it signs several links.
    std::string device_secret() {
        return std::string(store::check_secure_storage(alpha.store()).secrets.signing_secret.text());
    }
    // The digest is computed here from the link as it is stored, after any change a test has made
    // to it.
    void store_link(const SignedPeerLink& link) {
        store::write_section_record(alpha.store().connection, store::Table::links, signed_peer_link_digest(link), link);
    }
};

TEST(PeerLinkRules, TheFirstBrokenRuleGivesItsMessage) {
    using Edit = std::function<void(PeerLinkRecord&)>;
    // The unedited first case proves the base record valid, so each message comes from the edit
    // alone. Labels of 64 characters pass and 65 fail. The last case breaks both the format and
    // the label rule and expects the format message, which fixes the order of those checks.
    const std::pair<Edit, const char*> cases[] = {
        {[](PeerLinkRecord&) {}, "no error"},
        {[](PeerLinkRecord& r) { r.format = "korvale.peer-link/2"; }, "unsupported link format"},
        {[](PeerLinkRecord& r) { r.identity = text::ascii_upper(r.identity); },
         "invalid peer identity key: public key must be lowercase hex of 32 bytes"},
        {[](PeerLinkRecord& r) { r.label = std::string(64, 'l'); }, "no error"},
        {[](PeerLinkRecord& r) { r.label = std::string(65, 'l'); }, "label too long"},
        {[](PeerLinkRecord& r) { r.label = ""; }, "no error"},
        {[](PeerLinkRecord& r) { r.linked_at = "2024-05-01T12:00:00+00:00"; }, "timestamps must end in Z"},
        {[](PeerLinkRecord& r) { r.linked_at = "2024-05-01"; }, "premature end of input"},
        {[](PeerLinkRecord& r) {
             r.format = "";
             r.label = std::string(65, 'l');
         },
         "unsupported link format"},
    };
    for (const auto& [edit, message] : cases) {
        // Built anew on each pass, so one case's edit cannot reach the next.
        PeerLinkRecord r{std::string(kPeerLinkFormat), new_uuid_v4(), kPeer, "Bravo", "2024-05-01T12:00:00Z"};
        edit(r);
        // full_error_of gives "no error" when nothing is thrown, so valid and refused records
        // share one comparison.
        EXPECT_EQ(full_error_of([&] { validate_peer_link(r); }), message) << json::to_compact(r);
    }
}

TEST_F(Links, LinkingTrimsAndLowerCasesTheIdentityAndRefusesOurOwn) {
    // The padding mixes an ideographic space, a plain space and a newline, so trimming has to know
    // more than ASCII blanks. The label keeps its spaces.
    const PeerLink made = link_peer(alpha.store(), "\u3000 " + text::ascii_upper(kPeer) + "\n", " Bravo ");
    EXPECT_EQ(made.identity, kPeer);
    EXPECT_EQ(made.label, " Bravo ");
    EXPECT_EQ(peer_link_rows(alpha.store()), std::vector<PeerLink>{made});
    EXPECT_EQ(load_peer_links(alpha.store()), std::set<std::string>{kPeer});

    // Our own identity is given in upper case, so it has to be lower-cased before it is compared.
    const struct {
        std::string identity, label;
        const char* message;
    } refused[] = {
        {text::ascii_upper(alpha.identity()), "me", "cannot link your own identity as a peer"},
        {"abc", "x", "invalid peer identity key: public key must be lowercase hex of 32 bytes"},
        {kOther, std::string(65, 'l'), "label too long"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(full_error_of([&] { link_peer(alpha.store(), r.identity, r.label); }), r.message) << r.identity;
    // Still the one row from the first call: a refused link stores nothing.
    EXPECT_EQ(alpha.rows("links"), 1);
    EXPECT_EQ(link_peer(alpha.store(), kOther, std::string(64, 'l')).label.size(), 64u);
    EXPECT_EQ(link_peer(alpha.store(), kOther, "").label, "");
}

TEST_F(Links, OnlyCheckedLinksOfThisCollectionAndUnsignedRowsMakeAnIdentityTrusted) {
    const std::string secret(testing_support::claims::kSecondDevice);
    // The second device holds a grant when its link is signed, so that link drops out only because
    // of the later revocation.
    const crypto::Device second = alpha.grant_device(secret);
    const std::string a = public_of(std::string(64, '1')), b = public_of(std::string(64, '2')),
                      c = public_of(std::string(64, '3')), d = public_of(std::string(64, '4')),
                      e = public_of(std::string(64, '5'));

    store_link(signed_link(record(a), device_secret()));  // kept
    PeerLinkRecord foreign = record(b);
    // Changed before signing, so the signature is good and the collection alone rules the link
    // out.
    foreign.collection = new_uuid_v4();
    store_link(signed_link(foreign, device_secret()));  // another collection
    store_link(signed_link(record(c), secret));         // by the device revoked below
    SignedPeerLink forged = signed_link(record(d), device_secret());
    forged.body.label = "changed";
    store_link(forged);  // its signature no longer holds
    PeerLinkRecord late = record(e);
    // The same instant as 12:00:00Z, refused for its form because timestamps must end in Z.
    late.linked_at = "2024-05-01T14:00:00+02:00";
    store_link(signed_link(late, device_secret()));  // breaks a content rule
    // Comes after the link is stored, so trust has to be worked out at load time and not when the
    // row is written.
    logbooks::revoke_device(alpha.store(), second.id);
    // An unsigned row, taken as it stands.
    const std::string f = public_of(std::string(64, '6'));
    store::Statement st(alpha.store().connection, "INSERT INTO peer_links(id,json) VALUES ('row',?)");
    // A PeerLink has no signature or collection to check, and here even the date is not a
    // timestamp. The named string keeps the text alive for the view bound below until the step has
    // run.
    const std::string row = json::to_canonical(PeerLink{f, "by hand", "yesterday"});
    st.bind(1, std::string_view(row));
    st.step();

    EXPECT_EQ(load_peer_links(alpha.store()), (std::set<std::string>{a, f}));
    // The listing shows them all.
    std::set<std::string> listed;
    for (const auto& r : peer_link_rows(alpha.store())) listed.insert(r.identity);
    EXPECT_EQ(listed, (std::set<std::string>{a, b, c, d, e, f}));
}

TEST_F(Links, TheListingShowsEachIdentityAndLabelOnceSortedByBoth) {
    const std::string secret = device_secret();
    PeerLinkRecord later = record(kPeer, "Bravo");
    later.linked_at = "2024-05-02T12:00:00Z";
    // Four records hold three distinct pairs: the two Bravo records differ only in linked_at.
    for (const auto& r : {record(kPeer, "Bravo"), later, record(kPeer, "Alpha"), record(kOther, "Zulu")})
        store_link(signed_link(r, secret));
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& r : peer_link_rows(alpha.store())) rows.emplace_back(r.identity, r.label);
    std::vector<std::pair<std::string, std::string>> expected{{kPeer, "Alpha"}, {kPeer, "Bravo"}, {kOther, "Zulu"}};
    // Sorted here because the order of the two derived keys cannot be seen from the source. The
    // rows from the listing are left as they came, so their order is tested too.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace korvale::claim
