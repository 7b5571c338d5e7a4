/*
 * Supplies the checks that links, claims, peer claims, proofs and packs go through on import. Each
 * check parses the held record into its typed form, verifies it, and returns text serialised again
 * from the typed value; a failed check throws.
 */
#include "sync/section_checks.hpp"

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "claim/claims.hpp"
#include "claim/links.hpp"
#include "claim/records.hpp"
#include "confirmation_match/proofs.hpp"
#include "json/json.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/signatures.hpp"
#include "store/replicated.hpp"

namespace korvale::sync {
namespace {

// Compares the signer with the grants already stored, so a grant must be imported before the
// records its device signed; with an empty grants table every signer is refused. Revocations are
// not consulted, so a revoked device's key still matches while its grant is stored.
void require_granted_signer(store::Connection& connection, std::string_view signer, const char* message) {
    for (const store::SignedGrant& grant :
         store::load_table_json(connection, store::Table::grants,
                                [](std::string_view t) { return json::from_text<store::SignedGrant>(t); }))
        if (grant.body.device.signing_key == signer) return;
    throw Error(message);
}

std::string checked_link(const store::SignedBody& held, store::Connection& connection, const store::Context& context) {
    const auto link = logbooks::typed_record<claim::SignedPeerLink>(held);
    claim::check_received_link(link, context.collection);
    require_granted_signer(connection, link.signer, "link from a device this collection does not know");
    return json::to_canonical(link);
}

std::string checked_claim(const store::LocalClaim& held, store::Connection&, const store::Context& context) {
    const auto claim = logbooks::typed_record<claim::LocalClaim>(held);
    claim::claim_issued_by_self(claim, context.authority);
    // The call above is given the authority but not the collection, so the collection is compared
    // separately.
    if (claim.envelope.grant.body.collection != context.collection)
        throw Error("claim grant belongs to another collection");
    return json::to_canonical(claim);
}

std::string checked_peer_claim(const store::ClaimEnvelope& held, store::Connection&, const store::Context& context) {
    const auto envelope = logbooks::typed_record<claim::ClaimEnvelope>(held);
    claim::claim_issued_by_peer(envelope, context.authority);
    return json::to_canonical(envelope);
}

std::string checked_proof(const store::SignedBody& held, store::Connection& connection, const store::Context& context) {
    const auto proof = logbooks::typed_record<claim::SignedMatchProof>(held);
    confirmation_match::validate_match_proof(proof, context.authority);
    require_granted_signer(connection, proof.signer, "proof from a device this collection does not know");
    return json::to_canonical(proof);
}

// A pack is verified without the store or the context, and its text comes from signed_pack_bytes
// instead of to_canonical.
std::string checked_pack(const store::SignedBody& held, store::Connection&, const store::Context&) {
    const auto pack = logbooks::typed_record<rules::SignedRulePack>(held);
    rules::verify_rule_pack(pack);
    return rules::signed_pack_bytes(pack);
}

}  // namespace

const logbooks::SectionChecks& peer_record_checks() {
    // Filled by position: the link, proof and pack checks share one signature, so swapping them
    // would still compile.
    static const logbooks::SectionChecks checks{checked_link, checked_claim, checked_peer_claim, checked_proof,
                                                checked_pack};
    return checks;
}

}  // namespace korvale::sync
