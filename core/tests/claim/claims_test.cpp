// Issuing, importing and loading claims between two founded logbooks.
#include "claim/claims.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "base/hash.hpp"
#include "base/text.hpp"
#include "claim/checks.hpp"
#include "claim/links.hpp"
#include "claim/signing.hpp"
#include "claim/support/operators.hpp"
#include "logbooks/membership.hpp"
#include "model/qso_json.hpp"
#include "support/claim_samples.hpp"
#include "support/error_of.hpp"

namespace korvale::claim {
namespace {

using testing_support::error_of;
using testing_support::full_error_of;
using testing_support::claims::contact;
using testing_support::claims::Operator;

// Two separate logbooks, one per operator, are founded anew for each test. The ready contact is
// logged by alpha while the members are being initialised, so alpha must stay declared above it.
class Claims : public ::testing::Test {
protected:
    Operator alpha{"alpha shack"};
    Operator bravo{"bravo shack"};
    Uuid qso = alpha.log(contact("Q2XYZ", "Q3ABC", "2024-05-01T12:00:00Z"));
};

TEST_F(Claims, AClaimShowsTheContactAndCommitsToAllOfIt) {
    // The log holds callsigns upper-cased already; the mode stays as written.
    model::Qso logged = contact("Q2XYZ/P", "Q3ABC", "2024-05-01T12:00:00Z", "20m", " usb ", std::nullopt);
    logged.comment = "not shown";
    const Uuid id = alpha.log(logged);
    // The grid is given in lower case and the mode has spaces around it. Both must appear in the
    // claim as written, while the mode group is still worked out as phone.
    const LocalClaim local = issue_claim(alpha.store(), id, "jo90xa");
    const QsoClaim& c = local.envelope.claim.body;
    EXPECT_EQ(c.issuer_identity, alpha.identity());
    EXPECT_EQ(c.issuer_callsign, "Q2XYZ/P");
    EXPECT_EQ(c.counterparty_callsign, "Q3ABC");
    EXPECT_EQ(c.mode, " usb ");
    EXPECT_EQ(c.mode_group, ModeGroup::phone);
    EXPECT_EQ(c.frequency_hz, std::nullopt);
    EXPECT_EQ(c.station_context.grid, "jo90xa");
    EXPECT_EQ(local.qso_id, id);
    EXPECT_EQ(local.salt.size(), 64u);
    // The commitment covers the contact as the log stores it, so it is loaded back and compared in
    // that form, not in the form passed to log().
    const model::Qso stored = *logbooks::load_qso_view(alpha.store(), id).variants.front().change.contact();
    EXPECT_EQ(c.source_qso_commitment, claim_commitment(local.salt, id, stored));
    // The commitment changes with any member, shown in the claim or not.
    model::Qso other = stored;
    // The comment does not appear in the claim, yet changing it changes the commitment. The next
    // check does the same with the contact's id.
    other.comment = "changed";
    EXPECT_NE(claim_commitment(local.salt, id, other), c.source_qso_commitment);
    EXPECT_NE(claim_commitment(local.salt, new_uuid_v4(), stored), c.source_qso_commitment);
    // The device's own grant goes with it, and the stored row is the claim.
    EXPECT_NO_THROW(verify_claim_signature(local.envelope));
    EXPECT_EQ(load_claims(alpha.store()), std::vector<LocalClaim>{local});
    // A second claim of one contact is a claim of its own.
    const LocalClaim again = issue_claim(alpha.store(), id, std::nullopt);
    // Claiming again makes a new id and a new salt and replaces nothing, so the table ends with
    // two rows for one contact.
    EXPECT_NE(again.envelope.claim.body.claim_id, c.claim_id);
    EXPECT_NE(again.salt, local.salt);
    EXPECT_EQ(alpha.rows("claims"), 2);
}

TEST_F(Claims, TheSigningSecretNeverLeavesSecureStorage) {
    const LocalClaim local = issue_claim(alpha.store(), qso, "JO90");
    // Linking a peer puts a row in the links table, so the search below has something to look
    // through there.
    link_peer(alpha.store(), bravo.identity(), "Bravo");
    const std::string secret(store::check_secure_storage(alpha.store()).secrets.signing_secret.text());
    // The searches mean something only for a complete secret, so the test stops here if its length
    // is not the expected 64 characters.
    ASSERT_EQ(secret.size(), 64u);
    EXPECT_EQ(claim_to_pretty_json(local.envelope).find(secret), std::string::npos);
    for (const auto table : {store::Table::claims, store::Table::links})
        for (const auto& text : store::load_table_texts(alpha.store().connection, table))
            EXPECT_EQ(text.find(secret), std::string::npos);
    // The raw bytes of the files are searched as well, because the database file, or a file beside
    // it, can hold data that no table row shows.
    for (const auto& entry : std::filesystem::directory_iterator(alpha.folder())) {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
    }
}

TEST(ClaimCommitment, HashesTheDomainSaltIdAndCanonicalContactSeparatedByZeros) {
    const Uuid id = *parse_uuid("3f2b8c1e-7a4d-4e9b-8c2f-1d6a5b4e3c21");
    const model::Qso q = contact("Q2XYZ", "Q3ABC", "2024-05-01T12:00:00Z");
    const std::string salt(64, 'b');
    std::string bytes = "korvale/qso-commitment/1";
    // The zeros are added as characters, because a zero inside a plain string literal would end
    // the text there. They mark where each part ends: without them salt "ab" with id "c" would
    // hash the same as "a" with "bc". A change to this layout would change the commitment for the
    // same contact and salt.
    bytes += '\0' + salt + '\0' + "3f2b8c1e-7a4d-4e9b-8c2f-1d6a5b4e3c21" + '\0' + json::to_canonical(q);
    EXPECT_EQ(claim_commitment(salt, id, q), sha256_hex(bytes));
}

TEST_F(Claims, ContactsThatCannotBeClaimedSayWhy) {
    // Each contact is made by a function so that it is logged, or logged and trashed, when its row
    // is reached. The three grid rows use a contact that can be claimed, so the grid alone causes
    // the refusal.
    const struct {
        const char* what;
        std::function<Uuid()> make;
        std::optional<std::string> grid;
        const char* message;
    } cases[] = {
        {"unknown contact", [] { return new_uuid_v4(); }, std::nullopt, "QSO not found"},
        {"in the trash",
         [&] {
             const Uuid id = alpha.log(contact("Q2XYZ", "Q3ABC", "2024-05-01T12:00:00Z"));
             alpha.trash(id);
             return id;
         },
         std::nullopt, "deleted QSO cannot be claimed; restore it first"},
        {"a grid of three", [&] { return qso; }, "JO9", "invalid grid"},
        {"a grid with a hyphen", [&] { return qso; }, "JO90-a", "invalid grid"},
        {"a grid of nine", [&] { return qso; }, "JO90xa12a", "invalid grid"},
    };
    for (const auto& c : cases) {
        const Uuid id = c.make();
        // The count is taken after the contact is made and before the attempt, so it shows that a
        // refused claim leaves no row.
        const auto before = alpha.rows("claims");
        EXPECT_EQ(error_of([&] { issue_claim(alpha.store(), id, c.grid); }), c.message) << c.what;
        EXPECT_EQ(alpha.rows("claims"), before) << c.what;
    }
}

TEST_F(Claims, OnlyALinkedPeersClaimIsImportedAndOnlyOnce) {
    const ClaimEnvelope own = issue_claim(alpha.store(), qso, std::nullopt).envelope;
    // Bravo logs the same contact from the other side, with the callsigns swapped and a start one
    // minute later.
    const Uuid theirs = bravo.log(contact("Q3ABC", "Q2XYZ", "2024-05-01T12:01:00Z"));
    const ClaimEnvelope peer = issue_claim(bravo.store(), theirs, std::nullopt).envelope;

    // Alpha's own claim is refused for being its own, not for lacking a link.
    EXPECT_EQ(error_of([&] { import_claim(alpha.store(), own); }), "claim was issued by this identity, not by a peer");
    // The message includes the command to run with the peer's identity filled in, so the expected
    // text is built from bravo's actual identity.
    EXPECT_EQ(error_of([&] { import_claim(alpha.store(), peer); }),
              "claim identity is not linked; run `claim link --identity " + bravo.identity() +
                  " ` after verifying it out of band");
    EXPECT_EQ(alpha.rows("peer_claims"), 0);

    link_peer(alpha.store(), bravo.identity(), "Bravo");
    const std::string digest = signed_qso_claim_digest(peer.claim);
    EXPECT_EQ(import_claim(alpha.store(), peer), digest);
    // A repeated import is no error: it returns the same digest, and the list still holds one
    // envelope.
    EXPECT_EQ(import_claim(alpha.store(), peer), digest);
    EXPECT_EQ(load_peer_claims(alpha.store()), std::vector<ClaimEnvelope>{peer});

    // The signature is checked before anything else.
    ClaimEnvelope forged = peer;
    // Bravo is linked by now and the new band is valid, so the signature is the thing left to
    // refuse the claim.
    forged.claim.body.band = "40m";
    EXPECT_EQ(full_error_of([&] { import_claim(alpha.store(), forged); }).rfind("claim signature is not valid", 0), 0u);
    EXPECT_EQ(alpha.rows("peer_claims"), 1);
}

TEST_F(Claims, ARevokedDevicesClaimsDropOutWhileTheirRowsStay) {
    const std::string secret(testing_support::claims::kSecondDevice);
    const crypto::Device second = alpha.grant_device(secret);
    const LocalClaim mine = issue_claim(alpha.store(), qso, std::nullopt);
    // The second device's claim, as it would arrive from it.
    QsoClaim body = mine.envelope.claim.body;
    // The copied body needs an id of its own, since load_claim is asked below for each of the two
    // claims by id.
    body.claim_id = new_uuid_v4();
    // The contact, its commitment and the salt are all taken over from the first claim, so they
    // still agree. What differs is the id, the signature and the grant of the second device.
    LocalClaim theirs{{sign_qso_claim(body, secret), alpha.grant_of(second)}, qso, mine.salt};
    // The row is written directly under its digest, because issue_claim would sign as alpha's own
    // device.
    store::write_section_record(alpha.store().connection, store::Table::claims, local_claim_digest(theirs), theirs);
    EXPECT_EQ(load_claims(alpha.store()).size(), 2u);
    EXPECT_EQ(authorized_signing_keys(alpha.store()).size(), 2u);
    // One claim read by its id answers what the whole list would.
    EXPECT_EQ(load_claim(alpha.store(), body.claim_id), theirs);
    EXPECT_EQ(load_claim(alpha.store(), mine.envelope.claim.body.claim_id), mine);
    // An unknown id gives an empty result, not an error. After the revocation below, the revoked
    // device's claim answers in the same way.
    EXPECT_EQ(load_claim(alpha.store(), new_uuid_v4()), std::nullopt);

    logbooks::revoke_device(alpha.store(), second.id);
    // Revoking deletes no claim. The claims are filtered when read, by whether their signer is
    // still authorized, so the list and the lookup by id must apply the same filter.
    EXPECT_EQ(load_claims(alpha.store()), std::vector<LocalClaim>{mine});
    EXPECT_EQ(load_claim(alpha.store(), body.claim_id), std::nullopt);
    EXPECT_EQ(load_claim(alpha.store(), mine.envelope.claim.body.claim_id), mine);
    EXPECT_EQ(authorized_signing_keys(alpha.store()), std::set<std::string>{mine.envelope.claim.signer});
    EXPECT_EQ(alpha.rows("claims"), 2);
}

TEST_F(Claims, BundleChecksKeepOwnAndPeerClaimsApart) {
    const LocalClaim mine = issue_claim(alpha.store(), qso, std::nullopt);
    const Uuid theirs = bravo.log(contact("Q3ABC", "Q2XYZ", "2024-05-01T12:01:00Z"));
    const LocalClaim peer = issue_claim(bravo.store(), theirs, std::nullopt);
    const std::string me = alpha.identity();

    // The two checks divide claims by issuer: each accepts one side's claim here, and the lines
    // that follow swap the claims to show each refusing the other's.
    EXPECT_NO_THROW(claim_issued_by_self(mine, me));
    EXPECT_NO_THROW(claim_issued_by_peer(peer.envelope, me));
    EXPECT_EQ(error_of([&] { claim_issued_by_peer(mine.envelope, me); }),
              "claim was issued by this identity, not by a peer");
    EXPECT_EQ(error_of([&] { claim_issued_by_self(peer, me); }), "claim was not issued by this identity");
    // The salt must be a full-length hex text: one here is empty, one is too short, and one starts
    // with "g", which is no hex digit. The rest of the claim is valid in each case.
    for (const char* salt : {"", "abc", "g000000000000000000000000000000000000000000000000000000000000000"}) {
        LocalClaim bad = mine;
        bad.salt = salt;
        EXPECT_EQ(error_of([&] { claim_issued_by_self(bad, me); }), "invalid commitment salt") << salt;
    }
    LocalClaim upper = mine;
    // Capital hex digits are accepted in a salt, unlike in an issuer identity.
    upper.salt = text::ascii_upper(mine.salt);
    EXPECT_NO_THROW(claim_issued_by_self(upper, me));
}

}  // namespace
}  // namespace korvale::claim
