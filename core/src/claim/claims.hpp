#pragma once
// Issuing this logbook's claims, importing a peer's, and the claims every
// other part reads: only those of devices that are still authorized count,
// so revoking a device withdraws its claims without touching their rows.
// Texts are English only. Pinned by core/tests/claim/claims_test.cpp.
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "claim/records.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "store/context.hpp"
#include "store/store.hpp"

namespace korvale::claim {

// Lower-case hex SHA-256 binding the salt, the contact's id and every member
// of the contact; throws only when the contact cannot be written.
std::string claim_commitment(std::string_view salt, const Uuid& qso_id, const model::Qso& qso);

// The current UTC time to the second, "%Y-%m-%dT%H:%M:%SZ".
std::string claim_now_timestamp(const Clock& clock = system_clock());

// The contact a claim or a proof speaks of: the first variant's, which only
// a put or a restore carries. "deleted QSO cannot be claimed; restore it
// first", "QSO has concurrent variants; resolve the conflict before
// claiming", "QSO has no current value".
const model::Qso& claimable_contact(const model::QsoView& view);

// Signs a new claim for the contact and stores it in `claims`. Every call
// makes a new claim, with its own id, salt and commitment.
LocalClaim issue_claim(store::Store& store, const Uuid& qso_id, const std::optional<std::string>& grid,
                       const Clock& clock = system_clock());

// Checks a peer's claim, that it is not this logbook's own and that its
// issuer is linked, then stores it in `peer_claims`; returns the signed
// claim digest. Importing it again finds the row already there.
std::string import_claim(store::Store& store, const ClaimEnvelope& envelope);

// The checks of the bundle sections `peer_claims` and `claims`, against
// this logbook's identity.
void claim_issued_by_peer(const ClaimEnvelope& envelope, std::string_view own_identity);
void claim_issued_by_self(const LocalClaim& claim, std::string_view own_identity);

// The signing keys of the granted devices that hold no revocation; read
// afresh on every call.
std::set<std::string> authorized_signing_keys(store::Store& store);

// The issued claims whose signer is authorized, in row id order.
std::vector<LocalClaim> load_claims(store::Store& store);
// Every imported claim, in row id order, linked or not.
std::vector<ClaimEnvelope> load_peer_claims(store::Store& store);

// The first of load_claims whose claim id is `id`, reading only that
// claim's rows: a request about one claim costs the same in a log of ten
// thousand.
std::optional<LocalClaim> load_claim(store::Store& store, const Uuid& id);

// The message of a claim from an identity that has no link yet; it names
// the command that links it.
std::string unlinked_identity_message(std::string_view identity);

}  // namespace korvale::claim
