#pragma once
// Match proofs: the operator's signed statement that a local claim and a
// peer claim are one contact, and its re-check against the contact as it
// stands now. A proof holds only while its contact is live and unchanged
// since the claim was issued, and counts only while its signer is
// authorized. Texts are English only. Pinned by
// core/tests/confirmation_match/proofs_test.cpp.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "claim/records.hpp"
#include "json/json.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::confirmation_match {

using claim::SignedMatchProof;

// A stored proof with its re-check; reason is null when it holds.
struct ProofOutcome {
    SignedMatchProof proof;
    bool current = false;
    std::optional<std::string> reason;
    bool operator==(const ProofOutcome&) const = default;
};

constexpr auto json_record(json::type_t<ProofOutcome>) {
    return json::record<ProofOutcome>("ProofOutcome", json::field("proof", &ProofOutcome::proof),
                                      json::field("current", &ProofOutcome::current),
                                      json::optional("reason", &ProofOutcome::reason));
}

// Signs and stores the proof that the local claim `claim_id` and the peer
// claim named by its digest are one contact. Every divergence of the pair
// must be among the accepted ones; the proof keeps `accepted` as given.
SignedMatchProof confirm_match(store::Store& store, const Uuid& claim_id, std::string_view peer_claim_digest,
                               const claim::Divergence& accepted, const Clock& clock = system_clock());

// The checks of a received proof: its format, that it speaks for this
// logbook's identity, and its signature by its own signer.
void validate_match_proof(const SignedMatchProof& proof, std::string_view own_identity);

// Every stored proof of an authorized signer, in row order, re-checked.
std::vector<ProofOutcome> match_proof_outcomes(store::Store& store);

// The contacts a QSL file confirms: each named by a current proof of an
// authorized signer with the status peer_cryptographic_match. `named` holds
// every contact such a signer's proofs name, current or not, so that a
// change to one of them is known to touch the labels.
struct QslFileConfirmations {
    model::UuidSet confirmed;
    model::UuidSet named;
};
QslFileConfirmations qsl_file_confirmations(store::Store& store);

// Changes whenever a proof, a claim, a grant or a revocation is stored or
// removed: with the contacts of `named`, all that qsl_file_confirmations
// reads.
std::string qsl_file_stamp(store::Connection& connection);

}  // namespace korvale::confirmation_match
