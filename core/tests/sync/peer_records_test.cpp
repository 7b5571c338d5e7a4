// Peer links, claims, peer claims and match proofs travel by sync to the
// operator's other devices, which then list and match them alike; a bundle
// that carries one record failing its check is refused whole.
#include "sync/section_checks.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "claim/signing.hpp"
#include "claim/support/operators.hpp"
#include "confirmation_match/claim_matching.hpp"
#include "confirmation_match/proofs.hpp"
#include "crypto/identity.hpp"
#include "logbooks/membership.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/signatures.hpp"
#include "store/export.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"
#include "support/claim_samples.hpp"
#include "support/error_of.hpp"
#include "sync/support/memory_round.hpp"

namespace korvale::sync {
namespace {

using store::Table;
using testing_support::error_of;
using testing_support::claims::contact;
using testing_support::claims::Operator;

// One round through the fixture leaves a with a single row in each of these, which is where the
// tests' totals of 4 come from. Grants and packs are left out, so the tests count those
// separately.
constexpr Table kPeerTables[] = {Table::links, Table::claims, Table::peer_claims, Table::proofs};

// A typed record as the bundle holds it.
template <class Held, class Record>
Held held(const Record& record) {
    // Goes through canonical JSON text because the claim types and the bundle's store types are
    // distinct C++ types. Nothing is checked or signed again here, so a record spoilt on purpose
    // reaches the bundle with its fault intact.
    return json::from_text<Held>(json::to_canonical(record));
}

// The operator's devices a (founder) and b, and the peer bravo's logbook.
// a and bravo have linked each other; a claims a contact with bravo, imports
// bravo's claim of it and records the proof that the two match.
class PeerRecords : public ::testing::Test {
protected:
    // The steps depend on each other: b can join only with the context and enrolment that a hands
    // out, the links come before the claims that rely on them, and the proof needs both a's claim
    // id and the digest returned by the import.
    PeerRecords()
        : a_(logbooks::init_store(dir_ / "a", "shack", true, storage_.store)),
          b_(logbooks::init_store(dir_ / "b", "rig", false, storage_.store)) {
        a_id_ = store::load_identity(a_.connection).device.id;
        const crypto::Device b_device = store::load_identity(b_.connection).device;
        // enroll_peer works on a's store and its result goes to b, so this one line changes both
        // logbooks.
        logbooks::join_collection(b_, store::require_context(a_), logbooks::enroll_peer(a_, b_device, std::nullopt));
        claim::link_peer(a_, bravo_.identity(), "Bravo");
        claim::link_peer(bravo_.store(), store::require_context(a_).authority, "Alpha");

        // The id is chosen here and kept, since b later issues its own claim for the same contact
        // once a round has brought it over.
        contact_ = new_uuid_v4();
        // Mirrors the contact bravo logs below: the two callsigns change places and the times lie
        // 30 seconds apart, which the tests expect to count as a match.
        logbooks::write_qso_change(a_, contact_, model::put_change(contact("Q2XYZ", "Q3ABC", "2024-05-01T12:00:00Z")),
                                   {});
        local_ = claim::issue_claim(a_, contact_, "JO90");
        remote_ = claim::issue_claim(bravo_.store(), bravo_.log(contact("Q3ABC", "Q2XYZ", "2024-05-01T12:00:30Z")),
                                     std::nullopt);
        peer_digest_ = claim::import_claim(a_, remote_.envelope);
        proof_ = confirmation_match::confirm_match(a_, local_.envelope.claim.body.claim_id, peer_digest_, {});
        // at(0) takes the one link a has stored and throws if there is none, so a failed setup
        // shows here and not in a later comparison.
        link_ = claim::read_signed_peer_link_record(store::load_table_texts(a_.connection, Table::links).at(0));
    }

    static std::vector<std::string> texts(store::Store& s, Table table) {
        return store::load_table_texts(s.connection, table);
    }
    // Sums over the four tables: 0 means that no record got in, 4 that one of each did. Because it
    // is a sum, tests that care about the contents compare the texts table by table as well.
    std::size_t peer_rows(store::Store& s) {
        std::size_t n = 0;
        for (Table t : kPeerTables) n += texts(s, t).size();
        return n;
    }

    // The grants and the four sections, as a's export holds them.
    store::Bundle a_records() {
        // Copies over just the named sections and leaves the rest of the bundle at its defaults.
        // The contact that the claims refer to is therefore not carried, and a refusal can be put
        // down to the record a case adds.
        store::Bundle all = store::export_bundle(a_.connection);
        store::Bundle b;
        b.grants = std::move(all.grants);
        b.links = std::move(all.links);
        b.claims = std::move(all.claims);
        b.peer_claims = std::move(all.peer_claims);
        b.proofs = std::move(all.proofs);
        return b;
    }

    // Runs with the peer record checks plugged in and lets their error escape, so callers wrap it
    // in error_of when they expect a refusal.
    void apply_to_b(const store::Bundle& bundle) { logbooks::apply_bundle(b_, bundle, nullptr, peer_record_checks()); }

    // The folder and the identity storage must stay declared before a_ and b_: the constructor
    // opens both stores with them, and members are destroyed in reverse order, so the stores go
    // first.
    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    store::Store a_;
    store::Store b_;
    Operator bravo_{"bravo shack"};
    Uuid a_id_;
    Uuid contact_;
    // local_, remote_, proof_ and link_ are good, signed records. The refusal test copies them and
    // spoils the copies, so the originals stay usable in every case.
    claim::LocalClaim local_;
    claim::LocalClaim remote_;
    std::string peer_digest_;
    claim::SignedMatchProof proof_;
    claim::SignedPeerLink link_;
};

TEST_F(PeerRecords, TravelToTheOperatorsOtherDeviceWhichListsAndMatchesThemAlike) {
    ASSERT_EQ(peer_rows(b_), 0u);
    // b is the near side and a the named peer. The same call further down carries b's new records
    // to a, so a round moves records both ways.
    EXPECT_EQ(testing::memory_round(b_, a_, a_id_), "no error");

    // Compares the stored texts themselves, including their order, so a record that was rewritten
    // on the way would fail even if it meant the same.
    for (Table t : kPeerTables) EXPECT_EQ(texts(b_, t), texts(a_, t)) << store::table_name(t);
    EXPECT_EQ(peer_rows(b_), 4u);
    EXPECT_EQ(claim::peer_link_rows(b_), claim::peer_link_rows(a_));
    EXPECT_EQ(claim::load_peer_links(b_), (std::set<std::string>{bravo_.identity()}));
    EXPECT_EQ(claim::load_claims(b_), claim::load_claims(a_));

    const auto outcomes = confirmation_match::peer_claims_view(b_);
    EXPECT_EQ(outcomes, confirmation_match::peer_claims_view(a_));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, claim::MatchStatus::peer_cryptographic_match);
    const auto proofs = confirmation_match::match_proof_outcomes(b_);
    EXPECT_EQ(proofs, confirmation_match::match_proof_outcomes(a_));
    ASSERT_EQ(proofs.size(), 1u);
    EXPECT_TRUE(proofs[0].current);
    EXPECT_EQ(proofs[0].proof, proof_);

    // b, trusting bravo through the link it received, claims the contact
    // and imports bravo's next claim; the next round brings both to a.
    const claim::LocalClaim from_b = claim::issue_claim(b_, contact_, std::nullopt);
    // This contact is a day later than the first, so it gives bravo a second, separate claim and
    // not a repeat of the one a already imported.
    const claim::LocalClaim again =
        claim::issue_claim(bravo_.store(), bravo_.log(contact("Q3ABC", "Q2XYZ", "2024-05-02T12:00:00Z")), std::nullopt);
    claim::import_claim(b_, again.envelope);
    EXPECT_EQ(testing::memory_round(b_, a_, a_id_), "no error");
    for (Table t : kPeerTables) EXPECT_EQ(texts(a_, t), texts(b_, t)) << store::table_name(t);
    // a's own claim and b's claim of the same contact stand side by side: 1 + 1 = 2. A claim from
    // another device does not replace the earlier one.
    EXPECT_EQ(claim::load_claims(a_).size(), 2u);
    EXPECT_EQ(claim::load_peer_claims(a_).size(), 2u);
    EXPECT_TRUE(claim::load_claim(a_, from_b.envelope.claim.body.claim_id).has_value());
    EXPECT_EQ(confirmation_match::peer_claims_view(a_), confirmation_match::peer_claims_view(b_));
    EXPECT_EQ(logbooks::sync_state_hash(a_), logbooks::sync_state_hash(b_));
}

// Links, proofs and packs pass on this text from the signature check word for word, while claims
// report a message of their own, so the table below expects different texts for the same kind of
// damage.
constexpr const char* kBadSignature = "signature error: Verification equation was not satisfied";

// Each case appends one bad record to a bundle of otherwise good ones, so the good records come
// first and would show up in b if anything were stored before the checks had finished.
TEST_F(PeerRecords, ABundleWithOneRecordThatFailsItsCheckStoresNothing) {
    const std::string stranger(testing_support::claims::kStranger);
    const store::Context context = store::require_context(a_);
    const auto a_identity = store::load_identity(a_.connection);
    // a's authority secret is needed to sign a grant that is genuine in all but its collection.
    const crypto::IdentitySecrets a_secrets = crypto::load_identity_secrets(*storage_.store, a_identity.secret_id);

    // These four copies are changed after signing and keep their old signatures, so the body no
    // longer fits the signature.
    claim::LocalClaim altered = local_;
    altered.envelope.claim.body.counterparty_callsign = "Q3ABD";
    claim::ClaimEnvelope altered_peer = remote_.envelope;
    altered_peer.claim.body.issuer_callsign = "Q3ABD";
    claim::SignedPeerLink altered_link = link_;
    altered_link.body.label = "Bravp";
    claim::SignedMatchProof altered_proof = proof_;
    altered_proof.body.status = claim::MatchStatus::peer_candidate;

    // Signed afresh with the stranger's key, so the signature itself holds. The envelope still
    // carries a's grant, which names a different device key, and that mismatch is what the case
    // expects to be reported.
    claim::LocalClaim stranger_claim = local_;
    stranger_claim.envelope.claim = claim::sign_qso_claim(local_.envelope.claim.body, stranger);
    claim::LocalClaim other_collection = local_;
    // The grant names a's real device and bears a's real authority signature; the new random
    // collection id is its one difference. The claim beside it is left as it was.
    other_collection.envelope.grant = crypto::sign_envelope(crypto::Grant{new_uuid_v4(), a_identity.device},
                                                            a_secrets.authority_secret->text(), crypto::tag::grant);
    claim::LocalClaim short_salt = local_;
    // The salt sits beside the envelope, not inside it, so shortening it leaves the claim's
    // signature untouched and the length check has to catch it.
    short_salt.salt = "00ff";
    claim::SignedMatchProof other_identity = proof_;
    // The body is changed without signing again, yet the case expects the message about identity,
    // so that check has to come before the signature check.
    other_identity.body.local_identity = bravo_.identity();
    // Bravo's link is properly signed, but in bravo's own logbook. Its device is not enrolled here
    // either; the expected message names the collection, so that is tested first.
    const claim::SignedPeerLink bravo_link =
        claim::read_signed_peer_link_record(store::load_table_texts(bravo_.store().connection, Table::links).at(0));

    using store::ClaimEnvelope;
    using store::LocalClaim;
    using store::SignedBody;
    // The message is compared in full, which ties each case to the check meant to refuse it; a
    // refusal for some other reason fails the test.
    const struct {
        const char* what;
        std::function<void(store::Bundle&)> add;
        const char* message;
    } cases[] = {
        {"an own claim altered by one byte", [&](auto& b) { b.claims.push_back(held<LocalClaim>(altered)); },
         "claim signature is not valid"},
        {"a peer claim altered by one byte",
         [&](auto& b) { b.peer_claims.push_back(held<ClaimEnvelope>(altered_peer)); }, "claim signature is not valid"},
        {"a link altered by one byte", [&](auto& b) { b.links.push_back(held<SignedBody>(altered_link)); },
         kBadSignature},
        {"a proof altered by one byte", [&](auto& b) { b.proofs.push_back(held<SignedBody>(altered_proof)); },
         kBadSignature},
        {"an own claim signed by a key not granted in this collection",
         [&](auto& b) { b.claims.push_back(held<LocalClaim>(stranger_claim)); },
         "claim is not signed by a device authorized by the issuer identity"},
        {"a link signed by a key not granted in this collection",
         [&](auto& b) { b.links.push_back(held<SignedBody>(claim::sign_peer_link(link_.body, stranger))); },
         "link from a device this collection does not know"},
        {"a proof signed by a key not granted in this collection",
         [&](auto& b) { b.proofs.push_back(held<SignedBody>(claim::sign_match_proof(proof_.body, stranger))); },
         "proof from a device this collection does not know"},
        {"an own claim under a grant of another collection",
         [&](auto& b) { b.claims.push_back(held<LocalClaim>(other_collection)); },
         "claim grant belongs to another collection"},
        {"an own claim with a short salt", [&](auto& b) { b.claims.push_back(held<LocalClaim>(short_salt)); },
         "invalid commitment salt"},
        {"another logbook's own claim", [&](auto& b) { b.claims.push_back(held<LocalClaim>(remote_)); },
         "claim was not issued by this identity"},
        {"another logbook's link", [&](auto& b) { b.links.push_back(held<SignedBody>(bravo_link)); },
         "link belongs to another collection"},
        {"another logbook's proof", [&](auto& b) { b.proofs.push_back(held<SignedBody>(other_identity)); },
         "proof belongs to another identity"},
        {"an own claim replayed as a peer's",
         [&](auto& b) { b.peer_claims.push_back(held<ClaimEnvelope>(local_.envelope)); },
         "claim was issued by this identity, not by a peer"},
    };
    // The bundle carries grants too, so their count is taken beforehand to show that a refused
    // bundle leaves none of them behind.
    const std::size_t grants = texts(b_, Table::grants).size();
    for (const auto& c : cases) {
        // Built anew for each case because add changes it. b is shared by all cases, so a case
        // that stored something would also upset the ones after it.
        store::Bundle bundle = a_records();
        c.add(bundle);
        EXPECT_EQ(error_of([&] { apply_to_b(bundle); }), c.message) << c.what;
        EXPECT_EQ(peer_rows(b_), 0u) << c.what;
        EXPECT_EQ(texts(b_, Table::grants).size(), grants) << c.what;
    }

    // The same records without the bad one are stored as a holds them;
    // applied again they store nothing new.
    apply_to_b(a_records());
    // Shows that the refusals came from the added records: the same bundle without them goes in
    // whole.
    for (Table t : kPeerTables) EXPECT_EQ(texts(b_, t), texts(a_, t)) << store::table_name(t);
    apply_to_b(a_records());
    // Still 4 and not 8, since records that b already holds are not stored twice.
    EXPECT_EQ(peer_rows(b_), 4u);
    EXPECT_EQ(context, store::require_context(b_));
}

// The tests read, sign and store this pack but never score a log with it, so its rules matter here
// only as content that the signature covers.
constexpr const char* kPack = R"({"format": "darered/3", "id": "wpx-prefixes", "name": "Worked prefixes",
  "presentation": {"unit": "prefixes", "icon": "trophy", "description": "Each WPX prefix counts once.", "notes": []},
  "version": 1, "role": "hunter", "reference_program": null, "based_on": null, "filter": {"confirmed_only": true},
  "scoring": {"points": 1, "unique_by": ["wpx_prefix"], "multiplier": null},
  "requirements": {"minimum_score": 300, "required_calls": []}})";

// A rule pack is stored under its digest once its signature verifies.
TEST_F(PeerRecords, ARulePackIsStoredOnlyWithAValidSignature) {
    const rules::SignedRulePack pack =
        rules::sign_rule_pack(rules::read_rule_pack_from_text(kPack), testing_support::claims::kAuthority);
    rules::SignedRulePack altered = pack;
    // Changed after signing, from "prefixes" to "prefixed", with the old signature kept.
    altered.body.name = "Worked prefixed";
    store::Bundle bundle = a_records();
    bundle.packs.push_back(held<store::SignedBody>(altered));
    EXPECT_EQ(error_of([&] { apply_to_b(bundle); }), kBadSignature);
    // The bundle's peer records are good, yet they must stay out along with the pack, so both
    // counts are added and expected to be 0.
    EXPECT_EQ(peer_rows(b_) + texts(b_, Table::packs).size(), 0u);

    // Assigning replaces the list, so the altered pack is gone while the same peer records remain
    // in the bundle.
    bundle.packs = {held<store::SignedBody>(pack)};
    apply_to_b(bundle);
    EXPECT_EQ(store::list_table_ids(b_.connection, Table::packs),
              (std::set<std::string>{rules::signed_pack_digest(pack)}));
}

}  // namespace
}  // namespace korvale::sync
