/*
 * Builds, signs and stores match proofs, and re-checks stored ones against the logbook.
 * confirm_match copies the local claim's commitment into the proof; proof_reason later recomputes
 * it from the current contact, so an edit shows up as a difference. Both readers,
 * match_proof_outcomes and qsl_file_confirmations, go through visit_proofs, which loads the
 * proofs, claims and authorized keys once per pass and hands over each proof with its reason.
 */
#include "confirmation_match/proofs.hpp"

#include <map>
#include <set>
#include <utility>

#include "base/error.hpp"
#include "claim/claims.hpp"
#include "claim/signing.hpp"
#include "confirmation_match/claim_matching.hpp"
#include "logbooks/write.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::confirmation_match {
namespace {

using claim::LocalClaim;
using store::Table;

constexpr std::string_view kNoCurrentValue = "QSO has no current value";

// Why a proof no longer holds; none while it does. A live contact without
// a current value is an error, or with `lenient` one more reason.
std::optional<std::string> proof_reason(store::Store& store, const claim::PeerMatchProof& proof,
                                        const std::map<std::string, const LocalClaim*>& by_digest, bool lenient) {
    // The salt needed to recompute the commitment is kept with the local claim, so without that
    // claim the contact cannot be compared at all.
    const auto found = by_digest.find(proof.local_claim_digest);
    if (found == by_digest.end()) return "source claim is missing";
    model::QsoView view;
    try {
        view = logbooks::load_qso_view(store, proof.qso_id);
    } catch (const Error&) {
        return "source QSO is missing";
    }
    // The order decides which reason is given: a view both deleted and in conflict reports the
    // deletion. With conflicts ruled out here, the front variant can stand for the contact below.
    if (view.deleted) return "source QSO was deleted";
    if (view.conflict) return "source QSO has a conflict";
    const model::Qso* qso = view.variants.empty() ? nullptr : view.variants.front().change.contact();
    if (!qso) {
        if (lenient) return std::string(kNoCurrentValue);
        throw Error(std::string(kNoCurrentValue));
    }
    // Only the two commitments are compared, so the reason cannot say which field changed.
    if (claim::claim_commitment(found->second->salt, proof.qso_id, *qso) == proof.source_qso_commitment)
        return std::nullopt;
    return "source QSO changed after the proof was recorded";
}

}  // namespace

// The checks that can refuse the pair, and the loading of the device secrets, come before the
// write, so a throw from them leaves no proof stored.
SignedMatchProof confirm_match(store::Store& store, const Uuid& claim_id, std::string_view peer_claim_digest,
                               const claim::Divergence& accepted, const Clock& clock) {
    const MatchProfile profile = builtin_match_profile();
    const std::optional<LocalClaim> local = claim::load_claim(store, claim_id);
    if (!local) throw Error("local claim not found");
    const std::vector<ClaimEnvelope> peer_claims = claim::load_peer_claims(store);
    const ClaimEnvelope* peer = find_claim_by_digest(peer_claims, peer_claim_digest);
    if (!peer) throw Error("peer claim not found");
    const QsoClaim& mine = local->envelope.claim.body;
    const QsoClaim& theirs = peer->claim.body;
    if (!claims_match_candidate(mine, theirs, profile)) throw Error("claims do not satisfy the tolerance profile");
    const Divergence divergence = claim_divergence(mine, theirs, profile);
    // With only suffix accepted, a pair that differs in suffix passes and one that differs in
    // suffix and frequency throws. Accepting a divergence the pair does not have is no error.
    if ((divergence.suffix && !accepted.suffix) || (divergence.frequency && !accepted.frequency))
        throw Error("claims diverge in fields that were not explicitly accepted");

    claim::PeerMatchProof proof;
    proof.format = std::string(claim::kMatchProofFormat);
    // A new id on each call: confirming the same pair again makes another proof.
    proof.proof_id = new_uuid_v4();
    proof.profile = profile;
    proof.qso_id = local->qso_id;
    proof.local_claim_digest = claim::signed_qso_claim_digest(local->envelope.claim);
    proof.peer_claim_digest = std::string(peer_claim_digest);
    proof.local_identity = mine.issuer_identity;
    proof.peer_identity = theirs.issuer_identity;
    // Taken from the claim, not recomputed: if the contact was edited after the claim was issued,
    // the proof is stored but its re-check fails.
    proof.source_qso_commitment = mine.source_qso_commitment;
    // Decided by the divergence found, not the one accepted. An accepted divergence still gives
    // peer_candidate, which qsl_file_confirmations does not count as confirmed.
    proof.status =
        divergence.suffix || divergence.frequency ? MatchStatus::peer_candidate : MatchStatus::peer_cryptographic_match;
    proof.accepted_divergence = accepted;
    proof.recorded_at = claim::claim_now_timestamp(clock);

    const store::DeviceSecrets device = store::check_secure_storage(store);
    // proof is moved away here, so every field must be set above.
    SignedMatchProof signed_proof = claim::sign_match_proof(std::move(proof), device.secrets.signing_secret.text());
    store::write_section_record(store.connection, Table::proofs, claim::signed_match_proof_digest(signed_proof),
                                signed_proof);
    return signed_proof;
}

// Whether the signer is authorized is not asked here; visit_proofs asks it on each pass, so a
// later grant or revocation takes effect without changing the stored proof.
void validate_match_proof(const SignedMatchProof& proof, std::string_view own_identity) {
    if (proof.body.format != claim::kMatchProofFormat) throw Error("unsupported proof format");
    if (proof.body.local_identity != own_identity) throw Error("proof belongs to another identity");
    claim::verify_match_proof(proof, proof.signer);
}

namespace {

// Every stored proof of an authorized signer, in row order, with why it no
// longer holds (none while it does).
template <class Visit>
void visit_proofs(store::Store& store, bool lenient, Visit&& visit) {
    auto proofs = store::load_table_json(store.connection, Table::proofs, claim::read_signed_peer_match_proof);
    if (proofs.empty()) return;  // most logs: no claim need be read
    const std::vector<LocalClaim> local_claims = claim::load_claims(store);
    std::map<std::string, const LocalClaim*> by_digest;
    // The map points into local_claims, which must stay unchanged until the last visit.
    for (const LocalClaim& c : local_claims) by_digest.emplace(claim::signed_qso_claim_digest(c.envelope.claim), &c);
    const std::set<std::string> authorized = claim::authorized_signing_keys(store);
    for (auto& proof : proofs) {
        // Skipped without a visit: such a proof is absent from the results, not listed as one that
        // no longer holds.
        if (!authorized.contains(proof.signer)) continue;
        std::optional<std::string> reason = proof_reason(store, proof.body, by_digest, lenient);
        visit(std::move(proof), std::move(reason));
    }
}

}  // namespace

// Not lenient: one live contact without a current value throws, and no outcomes are returned.
std::vector<ProofOutcome> match_proof_outcomes(store::Store& store) {
    std::vector<ProofOutcome> out;
    visit_proofs(store, false, [&](SignedMatchProof proof, std::optional<std::string> reason) {
        const bool current = !reason;
        out.push_back({std::move(proof), current, std::move(reason)});
    });
    return out;
}

QslFileConfirmations qsl_file_confirmations(store::Store& store) {
    QslFileConfirmations out;
    // One odd contact must not take the labels of every other one with it.
    visit_proofs(store, true, [&](const SignedMatchProof& proof, const std::optional<std::string>& reason) {
        // Ids are only ever added, so one good proof confirms a contact even if its other proofs
        // fail.
        out.named.insert(proof.body.qso_id);
        if (!reason && proof.body.status == MatchStatus::peer_cryptographic_match)
            out.confirmed.insert(proof.body.qso_id);
    });
    return out;
}

// Each table gives its row count and highest rowid: rows 1 to 3 read "3.3", and "2.3" once row 2
// is removed. The count shows that removal, which leaves the highest rowid as it was. An empty
// table reads "0.0", as coalesce replaces the null maximum.
std::string qsl_file_stamp(store::Connection& connection) {
    // The proofs, the claims they rest on and the grants and revocations
    // that say whose signatures count; rows are never changed in place.
    store::Statement s(connection,
                       "SELECT (SELECT count(*) || '.' || coalesce(max(rowid),0) FROM proofs) || ' ' || "
                       "(SELECT count(*) || '.' || coalesce(max(rowid),0) FROM claims) || ' ' || "
                       "(SELECT count(*) || '.' || coalesce(max(rowid),0) FROM grants) || ' ' || "
                       "(SELECT count(*) || '.' || coalesce(max(rowid),0) FROM revocations)");
    if (!s.step()) throw Error("the match proofs cannot be read");
    return s.text(0);
}

}  // namespace korvale::confirmation_match
