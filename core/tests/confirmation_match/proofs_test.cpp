// Confirming matched claims between two founded logbooks, and the re-check
// of the proofs against their contacts.
#include "confirmation_match/proofs.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "claim/signing.hpp"
#include "claim/support/operators.hpp"
#include "confirmation_match/claim_matching.hpp"
#include "confirmation_match/labels.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/membership.hpp"
#include "support/claim_samples.hpp"
#include "support/error_of.hpp"

namespace korvale::confirmation_match {
namespace {

using testing_support::error_of;
using testing_support::claims::contact;
using testing_support::claims::Operator;

// Q2XYZ (alpha) and Q3ABC (bravo) each log their side of one contact and
// alpha imports bravo's claim.
class Proofs : public ::testing::Test {
protected:
    // Each side links the other before any claim is exchanged. Alpha's link to bravo is also the
    // stored record that the signed record test reads back from the links table.
    void SetUp() override {
        claim::link_peer(alpha.store(), bravo.identity(), "Bravo");
        claim::link_peer(bravo.store(), alpha.identity(), "Alpha");
    }
    // Alpha's claim of a contact and bravo's claim of it, imported by alpha.
    std::pair<claim::LocalClaim, std::string> pair(model::Qso alpha_side, model::Qso bravo_side) {
        // Each side logs and issues in its own store, then bravo's envelope is carried into
        // alpha's. The string returned is the digest under which alpha finds the imported claim;
        // bravo never imports alpha's.
        const Uuid a = alpha.log(std::move(alpha_side));
        const Uuid b = bravo.log(std::move(bravo_side));
        const claim::LocalClaim local = claim::issue_claim(alpha.store(), a, std::nullopt);
        const claim::LocalClaim remote = claim::issue_claim(bravo.store(), b, std::nullopt);
        return {local, claim::import_claim(alpha.store(), remote.envelope)};
    }
    // confirm_match takes the local claim by its id but the peer's by its digest, so tests need
    // this for one side only.
    Uuid claim_id(const claim::LocalClaim& c) { return c.envelope.claim.body.claim_id; }

    Operator alpha{"alpha shack"};
    Operator bravo{"bravo shack"};
};

TEST_F(Proofs, AProofRecordsTheStatusOfItsPairAndOnlyWithEveryDivergenceAccepted) {
    // The two starts are 60 seconds apart and the pair is still a cryptographic match, so a
    // difference of that size needs no acceptance.
    const auto [exact, exact_peer] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-01T12:00:00Z"), contact("Q3ABC", "Q2XYZ", "2024-05-01T12:01:00Z"));
    // The starts agree, but bravo logged itself as Q3ABC/P where alpha logged Q3ABC. That suffix
    // alone lowers the pair to a candidate.
    const auto [portable, portable_peer] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-02T12:00:00Z"), contact("Q3ABC/P", "Q2XYZ", "2024-05-02T12:00:00Z"));

    // Collected in a map by contact, so the check does not depend on the order of the view's rows.
    std::map<Uuid, MatchStatus> statuses;
    for (const auto& row : peer_claims_view(alpha.store())) statuses[row.qso_id] = row.status;
    EXPECT_EQ(statuses, (std::map<Uuid, MatchStatus>{{exact.qso_id, MatchStatus::peer_cryptographic_match},
                                                     {portable.qso_id, MatchStatus::peer_candidate}}));

    // Each row breaks one condition. The third accepts both divergences and is refused all the
    // same, because its claims are a day apart: acceptance does not widen the tolerance. The last
    // accepts only the second divergence, while the suffix is covered by the first.
    const struct {
        const char* what;
        Uuid claim;
        std::string peer;
        Divergence accepted;
        const char* message;
    } refused[] = {
        {"an unknown local claim", new_uuid_v4(), exact_peer, {}, "local claim not found"},
        {"an unknown peer claim", claim_id(exact), std::string(64, 'e'), {}, "peer claim not found"},
        {"claims of two contacts",
         claim_id(exact),
         portable_peer,
         {true, true},
         "claims do not satisfy the tolerance profile"},
        {"a suffix not accepted",
         claim_id(portable),
         portable_peer,
         {false, true},
         "claims diverge in fields that were not explicitly accepted"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(error_of([&] { confirm_match(alpha.store(), r.claim, r.peer, r.accepted); }), r.message) << r.what;
    // A refusal leaves nothing behind; the two proofs counted at the end come only from the calls
    // below.
    EXPECT_EQ(alpha.rows("proofs"), 0);

    // Accepting the first divergence is enough for the suffix pair. The proof keeps the candidate
    // status; acceptance permits the proof but does not raise it.
    const auto candidate = confirm_match(alpha.store(), claim_id(portable), portable_peer, {true, false}).body;
    EXPECT_EQ(candidate.status, MatchStatus::peer_candidate);
    EXPECT_EQ(candidate.accepted_divergence, (Divergence{true, false}));
    // Accepting more than the pair needs does no harm to its status, and the flags are recorded as
    // they were given, not reduced to the divergences found.
    const auto strong = confirm_match(alpha.store(), claim_id(exact), exact_peer, {true, true}).body;
    EXPECT_EQ(strong.status, MatchStatus::peer_cryptographic_match);
    EXPECT_EQ(strong.accepted_divergence, (Divergence{true, true}));
    EXPECT_EQ(strong.profile, builtin_match_profile());
    EXPECT_EQ(strong.qso_id, exact.qso_id);
    // The proof names both claims by digest and both sides by identity, so it stays tied to
    // exactly these two signed claims.
    EXPECT_EQ(strong.local_claim_digest, claim::signed_qso_claim_digest(exact.envelope.claim));
    EXPECT_EQ(strong.peer_claim_digest, exact_peer);
    EXPECT_EQ(strong.local_identity, alpha.identity());
    EXPECT_EQ(strong.peer_identity, bravo.identity());
    EXPECT_EQ(strong.source_qso_commitment, exact.envelope.claim.body.source_qso_commitment);
    EXPECT_EQ(alpha.rows("proofs"), 2);
}

// The three pairs lie on three separate days, so each claim can only pair with its own partner and
// each contact can change state without touching the others.
TEST_F(Proofs, AProofHoldsWhileItsContactIsUnchangedAndCountsWhileItsSignerIsAuthorized) {
    const auto [kept, kept_peer] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-01T12:00:00Z"), contact("Q3ABC", "Q2XYZ", "2024-05-01T12:00:00Z"));
    const auto [edited, edited_peer] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-02T12:00:00Z"), contact("Q3ABC", "Q2XYZ", "2024-05-02T12:00:00Z"));
    const auto [trashed, trashed_peer] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-03T12:00:00Z"), contact("Q3ABC", "Q2XYZ", "2024-05-03T12:00:00Z"));
    // The first element spells out std::pair so that the type of the list can be deduced; the bare
    // braces after it take the same type.
    for (const auto& [c, p] : {std::pair{kept, kept_peer}, {edited, edited_peer}, {trashed, trashed_peer}})
        confirm_match(alpha.store(), claim_id(c), p, {});
    // Reads the outcomes afresh on each call, so the same lambda serves before and after the
    // changes. It also checks that a proof is current exactly when it has no reason.
    const auto reasons = [&] {
        std::map<Uuid, std::optional<std::string>> out;
        for (const auto& o : match_proof_outcomes(alpha.store())) {
            EXPECT_EQ(o.current, !o.reason);
            out[o.proof.body.qso_id] = o.reason;
        }
        return out;
    };
    EXPECT_EQ(reasons(),
              (std::map<Uuid, std::optional<std::string>>{
                  {kept.qso_id, std::nullopt}, {edited.qso_id, std::nullopt}, {trashed.qso_id, std::nullopt}}));

    model::Qso changed = contact("Q2XYZ", "Q3ABC", "2024-05-02T12:00:00Z");
    // The comment is the one field that differs from the logged contact, which shows that a change
    // outside the matched values also ends the proof.
    changed.comment = "tnx";
    alpha.edit(edited.qso_id, changed);
    alpha.trash(trashed.qso_id);
    EXPECT_EQ(reasons(), (std::map<Uuid, std::optional<std::string>>{
                             {kept.qso_id, std::nullopt},
                             {edited.qso_id, "source QSO changed after the proof was recorded"},
                             {trashed.qso_id, "source QSO was deleted"}}));

    // A proof of a claim this logbook does not hold, by a second device;
    // revoking that device takes the proof out of the outcomes.
    const std::string secret(testing_support::claims::kSecondDevice);
    const crypto::Device second = alpha.grant_device(secret);
    // Starting from a real proof body keeps the remaining fields valid. The new contact id and the
    // unknown claim digest make it an orphan, and the new proof id keeps it apart from the proof
    // it was copied from.
    claim::PeerMatchProof orphan = match_proof_outcomes(alpha.store()).front().proof.body;
    orphan.proof_id = new_uuid_v4();
    orphan.qso_id = new_uuid_v4();
    orphan.local_claim_digest = std::string(64, 'c');
    const auto signed_orphan = claim::sign_match_proof(orphan, secret);
    // Written straight to the table because confirm_match would refuse an unknown local claim. The
    // record is stored under the digest of the signed proof.
    store::write_section_record(alpha.store().connection, store::Table::proofs,
                                claim::signed_match_proof_digest(signed_orphan), signed_orphan);
    // The orphan is listed while its device is authorized: three confirmed proofs and this one
    // make four outcomes.
    EXPECT_EQ(reasons().size(), 4u);
    EXPECT_EQ(reasons()[orphan.qso_id], "source claim is missing");
    logbooks::revoke_device(alpha.store(), second.id);
    // Revoking filters the proof out when the outcomes are read. Its row stays in the table, hence
    // three outcomes but still four rows below.
    EXPECT_EQ(reasons().size(), 3u);
    EXPECT_EQ(alpha.rows("proofs"), 4);
}

// The labels beside the contacts' own fields: "QRZ" from a QRZ logbook
// confirmation, then "Plik" while a current proof of a cryptographic match
// stands for the contact; the stamp moves with every record they rest on.
TEST_F(Proofs, AQslFileLabelsTheContactsOfCurrentCryptographicProofs) {
    const auto [exact, exact_peer] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-01T12:00:00Z"), contact("Q3ABC", "Q2XYZ", "2024-05-01T12:00:00Z"));
    const auto [portable, portable_peer] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-02T12:00:00Z"), contact("Q3ABC/P", "Q2XYZ", "2024-05-02T12:00:00Z"));
    const auto [edited, edited_peer] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-03T12:00:00Z"), contact("Q3ABC", "Q2XYZ", "2024-05-03T12:00:00Z"));
    store::Connection& connection = alpha.store().connection;
    // Taken once the claims are in place but before any confirmation or proof, as the value that
    // later records must move.
    const std::string empty = qsl_file_stamp(connection);

    model::Confirmation qrz;
    qrz.channel = "qrz_rcvd";
    qrz.fields = {{"APP_KORVALE_QRZ_QSL_RCVD", "Y"}, {"APP_KORVALE_QRZ_QSLRDATE", "20240510"}};
    logbooks::write_qso_changes_for_service(alpha.store(), {{exact.qso_id, qrz}});
    // Two proofs for one contact must still give a single "Plik" label and a single entry in the
    // confirmed set.
    for (int twice = 0; twice < 2; ++twice) confirm_match(alpha.store(), claim_id(exact), exact_peer, {});
    confirm_match(alpha.store(), claim_id(portable), portable_peer, {true, true});
    confirm_match(alpha.store(), claim_id(edited), edited_peer, {});
    const std::string proved = qsl_file_stamp(connection);
    EXPECT_NE(proved, empty);

    using Labels = model::ConfirmationLabels;
    // The portable contact has a proof too, but only with candidate status, so it gets no entry at
    // all rather than an empty list of labels.
    EXPECT_EQ(overlay_qrz_confirmations(alpha.store()),
              (Labels{{exact.qso_id, {"QRZ", "Plik"}}, {edited.qso_id, {"Plik"}}}));
    // With a set of ids the result is limited to them: the exact contact is left out despite its
    // two labels, and the portable one is asked for but still has none.
    EXPECT_EQ(overlay_qrz_confirmations(alpha.store(), model::UuidSet{edited.qso_id, portable.qso_id}),
              (Labels{{edited.qso_id, {"Plik"}}}));
    const QslFileConfirmations files = qsl_file_confirmations(alpha.store());
    EXPECT_EQ(files.confirmed, (model::UuidSet{exact.qso_id, edited.qso_id}));
    // Named holds the contact of every proof here, the candidate included; confirmed holds only
    // those with a current cryptographic match.
    EXPECT_EQ(files.named, (model::UuidSet{exact.qso_id, portable.qso_id, edited.qso_id}));

    // An edit changes no proof record, so the stamp stays.
    model::Qso changed = contact("Q2XYZ", "Q3ABC", "2024-05-03T12:00:00Z");
    changed.comment = "tnx";
    alpha.edit(edited.qso_id, changed);
    EXPECT_EQ(qsl_file_stamp(connection), proved);
    // The edited contact loses its label although the stamp is the same as before. An equal stamp
    // therefore speaks for the proof records, not for the state of the contacts.
    EXPECT_EQ(overlay_qrz_confirmations(alpha.store()), (Labels{{exact.qso_id, {"QRZ", "Plik"}}}));

    // A device granted and revoked moves the stamp twice.
    const crypto::Device second = alpha.grant_device(testing_support::claims::kSecondDevice);
    const std::string granted = qsl_file_stamp(connection);
    EXPECT_NE(granted, proved);
    logbooks::revoke_device(alpha.store(), second.id);
    EXPECT_NE(qsl_file_stamp(connection), granted);
}

// Proofs and links report a failed verification with this text; an altered claim is refused with a
// message of its own.
constexpr const char* kBadSignature = "signature error: Verification equation was not satisfied";

// Each signed record, altered by one byte, signed by a key that may not
// sign it, or replayed into the other logbook, is refused with its text.
TEST_F(Proofs, SignedRecordsAreRefusedWhenAlteredForeignOrReplayed) {
    const auto [local, peer_digest] =
        pair(contact("Q2XYZ", "Q3ABC", "2024-05-01T12:00:00Z"), contact("Q3ABC", "Q2XYZ", "2024-05-01T12:00:00Z"));
    // The lookup can be dereferenced because pair has just imported this claim into alpha's store.
    const claim::ClaimEnvelope peer = *find_claim_by_digest(claim::load_peer_claims(alpha.store()), peer_digest);
    const claim::SignedMatchProof proof = confirm_match(alpha.store(), claim_id(local), peer_digest, {});
    const claim::SignedPeerLink link = claim::read_signed_peer_link_record(
        store::load_table_texts(alpha.store().connection, store::Table::links).front());
    const std::string stranger(testing_support::claims::kStranger);
    // Takes the record by value, so the original stays intact for the other cases. The character
    // at index 5 always changes: '0' becomes '1' and anything else becomes '0'.
    const auto one_byte = [](auto record) {
        record.signature[5] = record.signature[5] == '0' ? '1' : '0';
        return record;
    };
    // Gives the same body a correct signature by the stranger's key, and checks that the record
    // names that key as its signer. Cases that need a mismatch put the first signer back
    // afterwards.
    const auto resigned = [&](auto record, auto sign) {
        const std::string key = testing_support::claims::public_of(stranger);
        auto out = sign(record.body, stranger);
        EXPECT_EQ(out.signer, key);
        return out;
    };
    claim::ClaimEnvelope altered = peer;
    // Changed after signing, so the signature no longer covers the body.
    altered.claim.body.counterparty_callsign = "Q2XYY";
    claim::ClaimEnvelope foreign = peer;
    // The claim verifies under the stranger's key, but the envelope still carries the grant from
    // bravo. The refusal thus comes from the missing authorization and not from the signature.
    foreign.claim = resigned(peer.claim, claim::sign_qso_claim);
    claim::SignedMatchProof altered_proof = proof;
    altered_proof.body.status = MatchStatus::peer_candidate;

    // The actions capture the records above by reference and run only in the loop after the table.
    // Each row expects the exact text, which shows that the intended check refused it and not an
    // earlier one.
    const struct {
        const char* what;
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {"a claim altered", [&] { claim::import_claim(alpha.store(), altered); }, "claim signature is not valid"},
        {"a claim's signature altered",
         [&] {
             // The grant is passed on unchanged, so the altered claim signature is the only
             // difference from the envelope that was imported.
             claim::import_claim(alpha.store(), {one_byte(peer.claim), peer.grant});
         },
         "claim signature is not valid"},
        {"a claim signed by a device the issuer never granted", [&] { claim::import_claim(alpha.store(), foreign); },
         "claim is not signed by a device authorized by the issuer identity"},
        {"an own claim replayed as a peer's", [&] { claim::import_claim(alpha.store(), local.envelope); },
         "claim was issued by this identity, not by a peer"},
        {"an own claim replayed into the other logbook's claims",
         [&] { claim::claim_issued_by_self(local, bravo.identity()); }, "claim was not issued by this identity"},
        {"a proof altered", [&] { validate_match_proof(altered_proof, alpha.identity()); }, kBadSignature},
        {"a proof's signature altered", [&] { validate_match_proof(one_byte(proof), alpha.identity()); },
         kBadSignature},
        {"a proof signed by another key under the first signer",
         [&] {
             auto p = resigned(proof, claim::sign_match_proof);
             // With the first signer restored, the signature is checked against a key that did not
             // make it. Without this line the record would be a consistent one by the stranger and
             // would not test verification.
             p.signer = proof.signer;
             validate_match_proof(p, alpha.identity());
         },
         kBadSignature},
        {"a proof replayed into the other logbook", [&] { validate_match_proof(proof, bravo.identity()); },
         "proof belongs to another identity"},
        {"a link altered",
         [&] {
             auto l = link;
             // One letter of the label is enough, as the label is part of the signed body.
             l.body.label = "Bravx";
             claim::check_received_link(l, alpha.collection());
         },
         kBadSignature},
        {"a link's signature altered", [&] { claim::check_received_link(one_byte(link), alpha.collection()); },
         kBadSignature},
        {"a link signed by another key under the first signer",
         [&] {
             auto l = resigned(link, claim::sign_peer_link);
             // Same step as for the proof: the body is unchanged and the signature is well formed,
             // but it belongs to another key than the one named.
             l.signer = link.signer;
             claim::check_received_link(l, alpha.collection());
         },
         kBadSignature},
        {"a link replayed into the other logbook", [&] { claim::check_received_link(link, bravo.collection()); },
         "link belongs to another collection"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(c.act), c.message) << c.what;
    // The unaltered proof and link still pass in their own logbook, so the refusals above come
    // from the changes and not from the setup.
    EXPECT_NO_THROW(validate_match_proof(proof, alpha.identity()));
    EXPECT_NO_THROW(claim::check_received_link(link, alpha.collection()));
    // The one row is the claim imported by pair; none of the refused imports was stored.
    EXPECT_EQ(alpha.rows("peer_claims"), 1);
}

}  // namespace
}  // namespace korvale::confirmation_match
