/*
 * Turns a stored contact into a signed claim, takes in claims from linked peers, and reads both
 * kinds back. Issuing builds the body, commits to the contact with a fresh salt, signs with the
 * device key, adds the device's grant and verifies the whole before writing it. Importing verifies
 * first and then asks whether the issuer is linked. Own claims are filtered on reading against the
 * currently authorized signing keys, while peer claims come back unfiltered.
 */
#include "claim/claims.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/secret.hpp"
#include "base/text.hpp"
#include "claim/checks.hpp"
#include "claim/links.hpp"
#include "claim/signing.hpp"
#include "crypto/records.hpp"
#include "json/json.hpp"
#include "logbooks/write.hpp"
#include "model/qso_json.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::claim {
namespace {

using store::Table;

// 32 random bytes become 64 hex digits, the length claim_issued_by_self asks for. Only the raw
// buffer is wiped; the text is returned because the local claim has to keep it.
std::string new_salt() {
    std::array<std::uint8_t, 32> raw{};
    random_bytes(raw);
    std::string salt = hex_encode(ByteView(raw.data(), raw.size()));
    secure_zero(raw.data(), raw.size());
    return salt;
}

std::string callsign_of(std::string_view text) { return text::ascii_upper(text::trim(text)); }

bool is_hex_digits(std::string_view s, std::size_t size) {
    if (s.size() != size) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace

// Hashes domain, salt, contact id and canonical JSON with a zero byte between neighbours. The
// separators keep the boundaries fixed: without them, salt "ab" with id "c" would hash like salt
// "a" with id "bc". Changing the order, the separators or the JSON form makes earlier commitments
// impossible to reproduce.
std::string claim_commitment(std::string_view salt, const Uuid& qso_id, const model::Qso& qso) {
    static constexpr char kZero[1] = {'\0'};
    Sha256 hash;
    hash.update(kCommitmentDomain);
    hash.update(std::string_view(kZero, 1));
    hash.update(salt);
    hash.update(std::string_view(kZero, 1));
    hash.update(qso_id.to_string());
    hash.update(std::string_view(kZero, 1));
    hash.update(json::to_canonical(qso));
    const Digest digest = hash.finish();
    return hex_encode(ByteView(digest.data(), digest.size()));
}

std::string claim_now_timestamp(const Clock& clock) { return format_rfc3339_seconds_z(clock.now()); }

// The returned reference points into the view, so the view must outlive it. Deletion and conflict
// are tested before the value, which gives those contacts their own message instead of the general
// one.
const model::Qso& claimable_contact(const model::QsoView& view) {
    if (view.deleted) throw Error("deleted QSO cannot be claimed; restore it first");
    if (view.conflict) throw Error("QSO has concurrent variants; resolve the conflict before claiming");
    const model::Qso* qso = view.variants.empty() ? nullptr : view.variants.front().change.contact();
    if (!qso) throw Error("QSO has no current value");
    return *qso;
}

LocalClaim issue_claim(store::Store& store, const Uuid& qso_id, const std::optional<std::string>& grid,
                       const Clock& clock) {
    const model::QsoView view = logbooks::load_qso_view(store, qso_id);
    const model::Qso& qso = claimable_contact(view);
    const store::DeviceSecrets device = store::check_secure_storage(store);
    const store::Context context = store::require_context(store);
    const std::string salt = new_salt();

    QsoClaim body;
    body.format = std::string(kClaimFormat);
    body.claim_id = new_uuid_v4();
    body.issuer_identity = context.authority;
    // Callsigns are trimmed and upper-cased for the claim, so " dl1abc/p " goes in as "DL1ABC/P".
    // The time, band and mode are copied as they stand and must pass validate_claim in that form.
    body.issuer_callsign = callsign_of(qso.station_callsign);
    body.counterparty_callsign = callsign_of(qso.call);
    body.start_utc = qso.start_utc;
    body.frequency_hz = qso.frequency_hz;
    body.band = qso.band;
    body.mode = qso.mode;
    body.mode_group = mode_group_value(qso.mode);
    body.station_context.grid = grid;
    body.issued_at = claim_now_timestamp(clock);
    // The commitment covers the contact as loaded, not the tidied callsigns in the body, so
    // checking it later needs that same contact content and the salt.
    body.source_qso_commitment = claim_commitment(salt, qso_id, qso);
    // Content faults surface here, before the signing key is used.
    validate_claim(body);

    ClaimEnvelope envelope{sign_qso_claim(std::move(body), device.secrets.signing_secret.text()),
                           store::own_device_grant(store)};
    // Checks the finished envelope by the same rules an importer applies, so a grant that does not
    // fit the signing key stops the claim before it is stored.
    verify_claim_signature(envelope);
    // The salt and contact id stay in the local record, outside the envelope that is exported.
    LocalClaim local{std::move(envelope), qso_id, salt};
    store::write_section_record(store.connection, Table::claims, local_claim_digest(local), local);
    return local;
}

std::string unlinked_identity_message(std::string_view identity) {
    std::string out = "claim identity is not linked; run `claim link --identity ";
    out += identity;
    out += " ` after verifying it out of band";
    return out;
}

// Verification comes first because the issuer identity is only worth comparing once the grant is
// known to be signed by it. A failed check throws before anything is written.
std::string import_claim(store::Store& store, const ClaimEnvelope& envelope) {
    verify_claim_signature(envelope);
    const store::Context context = store::require_context(store);
    const std::string& issuer = envelope.claim.body.issuer_identity;
    if (issuer == context.authority) throw Error("claim was issued by this identity, not by a peer");
    if (!load_peer_links(store).contains(issuer)) throw Error(unlinked_identity_message(issuer));
    store::write_section_record(store.connection, Table::peer_claims, claim_envelope_digest(envelope), envelope);
    return signed_qso_claim_digest(envelope.claim);
}

void claim_issued_by_peer(const ClaimEnvelope& envelope, std::string_view own_identity) {
    verify_claim_signature(envelope);
    if (envelope.claim.body.issuer_identity == own_identity)
        throw Error("claim was issued by this identity, not by a peer");
}

// The signature check does not cover the salt, which lies outside the envelope, so its form is
// tested separately.
void claim_issued_by_self(const LocalClaim& claim, std::string_view own_identity) {
    verify_claim_signature(claim.envelope);
    if (claim.envelope.claim.body.issuer_identity != own_identity) throw Error("claim was not issued by this identity");
    if (!is_hex_digits(claim.salt, 64)) throw Error("invalid commitment salt");
}

// Revocations are collected before the grants are read, so the order of rows in either table does
// not matter. They name device ids while claims name keys, and the grant joins the two: if device
// A is revoked and B is not, only B's signing key is returned.
std::set<std::string> authorized_signing_keys(store::Store& store) {
    std::set<Uuid> revoked;
    for (const auto& revocation : store::load_table_json(store.connection, Table::revocations, [](std::string_view t) {
             return json::from_text<crypto::Signed<crypto::Revocation>>(t);
         }))
        revoked.insert(revocation.body.device);
    std::set<std::string> keys;
    for (const auto& grant : store::load_table_json(store.connection, Table::grants,
                                                    [](std::string_view t) { return json::from_text<SignedGrant>(t); }))
        if (!revoked.contains(grant.body.device.id)) keys.insert(grant.body.device.signing_key);
    return keys;
}

// The keys are read once for the whole list. Claims by other signers are left out of the result,
// and their rows stay in the table.
std::vector<LocalClaim> load_claims(store::Store& store) {
    const std::set<std::string> authorized = authorized_signing_keys(store);
    std::vector<LocalClaim> out;
    for (auto& claim : store::load_table_json(store.connection, Table::claims, read_local_claim))
        if (authorized.contains(claim.envelope.claim.signer)) out.push_back(std::move(claim));
    return out;
}

std::vector<ClaimEnvelope> load_peer_claims(store::Store& store) {
    return store::load_table_json(store.connection, Table::peer_claims, read_claim_envelope);
}

std::optional<LocalClaim> load_claim(store::Store& store, const Uuid& id) {
    // SQLite picks the rows out by the id inside their text, so no other
    // claim is decoded; the decoded id is compared again all the same.
    const auto texts = store::collect_rows(
        store.connection,
        fmt::format("SELECT json FROM {} WHERE json_extract(json,'$.envelope.claim.body.claim_id') = ? ORDER BY id",
                    store::table_name(Table::claims)),
        {id.to_string()}, [](const store::Statement& s) { return s.text(0); });
    // An unknown id returns before the grants and revocations are read.
    if (texts.empty()) return std::nullopt;
    const std::set<std::string> authorized = authorized_signing_keys(store);
    // A matching row whose signer is not authorized is passed over and the search goes on, so the
    // result can be empty although rows were found.
    for (const std::string& text : texts) {
        LocalClaim claim = read_local_claim(text);
        if (claim.envelope.claim.body.claim_id == id && authorized.contains(claim.envelope.claim.signer)) return claim;
    }
    return std::nullopt;
}

}  // namespace korvale::claim
