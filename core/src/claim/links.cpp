/*
 * Records which peer identities the operator accepts and answers which of them count now. A new
 * link is checked, signed with this device's key and stored; on reading, signed links are filtered
 * by collection, signer, content and signature, then joined with the unsigned rows. The operator's
 * listing skips that filter, so an identity can be listed there and still be missing from
 * load_peer_links.
 */
#include "claim/links.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include "base/error.hpp"
#include "base/text.hpp"
#include "claim/checks.hpp"
#include "claim/claims.hpp"
#include "claim/signing.hpp"
#include "crypto/keys.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::claim {
namespace {

using store::Table;

void parse_peer_identity(std::string_view identity) {
    try {
        (void)crypto::parse_public_key(identity);
    } catch (const Error& e) {
        throw Error("invalid peer identity key", e);
    }
}

// Turns the throwing checks into a yes or no, so one bad link does not stop the reading of the
// others. Only Error is caught; other exceptions still reach the caller.
bool passes(const SignedPeerLink& link) {
    try {
        validate_peer_link(link.body);
        verify_peer_link(link, link.signer);
        return true;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

void validate_peer_link(const PeerLinkRecord& record) {
    if (record.format != kPeerLinkFormat) throw Error("unsupported link format");
    parse_peer_identity(record.identity);
    if (record.label.size() > kLinkLabelLimit) throw Error("label too long");
    (void)parse_claim_time(record.linked_at);
}

// Success does not mean the signer is authorized: the link is verified against the key it names
// itself. That question is settled in linked_identities.
void check_received_link(const SignedPeerLink& link, const Uuid& collection) {
    validate_peer_link(link.body);
    if (link.body.collection != collection) throw Error("link belongs to another collection");
    verify_peer_link(link, link.signer);
}

PeerLink link_peer(store::Store& store, std::string_view identity, std::string_view label, const Clock& clock) {
    // The key is stored in one spelling because identities are later compared byte for byte, here
    // with the own authority and in import_claim by set lookup.
    const std::string key = text::ascii_lower(text::trim(identity));
    parse_peer_identity(key);
    const store::Context context = store::require_context(store);
    if (key == context.authority) throw Error("cannot link your own identity as a peer");
    PeerLinkRecord record{std::string(kPeerLinkFormat), context.collection, key, std::string(label),
                          claim_now_timestamp(clock)};
    // The label is stored untrimmed and measured in bytes, so 64 bytes pass and 65 are refused
    // before anything is signed.
    validate_peer_link(record);
    const store::DeviceSecrets device = store::check_secure_storage(store);
    const SignedPeerLink link = sign_peer_link(record, device.secrets.signing_secret.text());
    store::write_section_record(store.connection, Table::links, signed_peer_link_digest(link), link);
    // The record is moved from only now, after the signed link was made from it and stored.
    return {std::move(record.identity), std::move(record.label), std::move(record.linked_at)};
}

std::vector<std::string> linked_identities(std::span<const SignedPeerLink> links, const Uuid& collection,
                                           const std::set<std::string>& signers) {
    std::vector<std::string> out;
    // The cheap comparisons come first, so signatures are verified only for links of this
    // collection from an accepted signer.
    for (const SignedPeerLink& link : links)
        if (link.body.collection == collection && signers.contains(link.signer) && passes(link))
            out.push_back(link.body.identity);
    return out;
}

std::set<std::string> load_peer_links(store::Store& store) {
    const std::set<std::string> signers = authorized_signing_keys(store);
    const store::Context context = store::require_context(store);
    const auto links = store::load_table_json(store.connection, Table::links, read_signed_peer_link_record);
    std::set<std::string> out;
    for (auto& identity : linked_identities(links, context.collection, signers)) out.insert(std::move(identity));
    // These rows carry neither signature nor collection, so nothing is compared for them. Being a
    // set, the result holds an identity once even when both tables name it.
    for (auto& row : store::load_table_json(store.connection, Table::peer_links, read_peer_link))
        out.insert(std::move(row.identity));
    return out;
}

std::vector<PeerLink> peer_link_rows(store::Store& store) {
    std::vector<PeerLink> rows;
    for (auto& link : store::load_table_json(store.connection, Table::links, read_signed_peer_link_record))
        rows.push_back({std::move(link.body.identity), std::move(link.body.label), std::move(link.body.linked_at)});
    for (auto& row : store::load_table_json(store.connection, Table::peer_links, read_peer_link))
        rows.push_back(std::move(row));
    // Signed links were added first and the sort is stable, so among rows with equal identity and
    // label a signed one stays in front and is the one kept, along with its linked_at.
    std::stable_sort(rows.begin(), rows.end(), [](const PeerLink& a, const PeerLink& b) {
        return std::tie(a.identity, a.label) < std::tie(b.identity, b.label);
    });
    const auto same = [](const PeerLink& a, const PeerLink& b) {
        return a.identity == b.identity && a.label == b.label;
    };
    // Unique drops only neighbouring repeats, which is why the sort must come first. Two labels
    // for one identity remain two rows.
    rows.erase(std::unique(rows.begin(), rows.end(), same), rows.end());
    return rows;
}

}  // namespace korvale::claim
