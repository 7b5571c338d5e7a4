/*
 * Manages which devices belong to a collection: it enrolls them with signed grants, joins this
 * device to a collection, revokes devices and keeps the list of hidden ones. Enrolling and
 * revoking need the authority secret, while joining checks the received grants against the given
 * context. These three check this device's secure storage first and then write their records in
 * one immediate transaction, so a failure leaves no partial membership. A revocation is consulted
 * again by enrollment, which refuses the device, and by hiding, which requires one.
 */
#include "logbooks/membership.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "crypto/envelope.hpp"
#include "logbooks/messages.hpp"
#include "projection/rebuild.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::logbooks {

// Marks one particular refusal, so that a caller can recognize it without comparing message texts.
const ErrorMark kInvitationUsed{"invitation used"};

namespace {

using store::Table;
namespace meta_key = store::meta_key;

// The most grants a join accepts at once; the limit is checked before any of them is examined.
constexpr std::size_t kGrantSetLimit = 64;

// Empty when the device has no revocation.
std::optional<SignedRevocation> load_revocation(store::Connection& c, const Uuid& device) {
    return store::load_json_by_id(c, Table::revocations, device.to_string(),
                                  [](std::string_view t) { return json::from_text<SignedRevocation>(t); });
}

// Stores written before invitations kept the device's UUID hold the
// digest of the device record that used the ticket. The record that was
// granted then is the one whose digest it is (grants are never replaced),
// so its grant names the UUID; such rows are rewritten once, here, before
// any ticket is judged. The enrolling device's own record explains its
// digest as well, as it did when rows were compared by digest. A digest
// nothing explains is left as it is: it names no device, so every device
// is refused, as the ticket was spent already.
void rewrite_digest_invites(store::Store& store, const crypto::Device& enrolling) {
    // The text of a UUID is 36 characters long, so any other length marks a row that still holds a
    // digest. Unused invitations have no value here and are left out.
    const auto stale = store::collect_rows(
        store.connection, "SELECT token_hash,used_by FROM invites WHERE used_by IS NOT NULL AND length(used_by)<>36",
        {}, [](const store::Statement& s) {
            return std::pair{s.text(0), s.text(1)};
        });
    // The usual case once the rows are rewritten; it spares loading the grants and taking the
    // write lock.
    if (stale.empty()) return;
    // Seeded with the enrolling device, which may have no grant yet. The grants are added with
    // emplace, so an entry already present is kept.
    std::map<std::string, std::string> device_by_digest{{json::digest_of(enrolling), enrolling.id.to_string()}};
    for (const auto& grant : store::load_table_json(store.connection, Table::grants,
                                                    [](std::string_view t) { return json::from_text<SignedGrant>(t); }))
        device_by_digest.emplace(json::digest_of(grant.body.device), grant.body.device.id.to_string());
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    for (const auto& [token_hash, digest] : stale) {
        const auto found = device_by_digest.find(digest);
        if (found == device_by_digest.end()) continue;
        store::exec_with_params(store.connection, "UPDATE invites SET used_by=? WHERE token_hash=?",
                                std::string_view(found->second), std::string_view(token_hash));
    }
    tx.commit();
}

}  // namespace

// The use mark is empty for an invitation nobody has used. An unknown hash throws instead of
// giving an empty row.
InviteRow invite_row(store::Store& store, std::string_view token_hash) {
    auto row = store::query_row(store.connection, "SELECT expires,used_by FROM invites WHERE token_hash=?",
                                {token_hash}, [](const store::Statement& s) {
                                    return InviteRow{s.integer(0), s.optional_text(1)};
                                });
    if (!row) throw Error("invitation not found");
    return *row;
}

// The device record, this device's authority and its context are settled before the write lock is
// taken. Without a token the invitation steps are skipped, but the revocation check still applies.
// The result is the whole grant set, including the one just written.
std::vector<SignedGrant> enroll_peer(store::Store& store, const crypto::Device& device,
                                     std::optional<std::string_view> token, const Clock& clock) {
    store::check_device(device);
    const auto own = store::check_secure_storage(store);
    if (!own.secrets.authority_secret) throw Error("this device cannot enroll peers");
    const store::Context context = store::require_context(store);
    // Must come before the transaction below, because it opens its own and SQLite does not nest
    // BEGIN.
    if (token) rewrite_digest_invites(store, device);

    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    const std::string device_id = device.id.to_string();
    std::string token_hash;
    if (token) {
        // The table is keyed by the token's hash, so the token itself is never looked up or
        // written here.
        token_hash = sha256_hex(*token);
        InviteRow invite;
        try {
            invite = invite_row(store, token_hash);
        } catch (const Error&) {
            // Replaces the lookup's own message with one for the enrolling side; any error while
            // reading the row ends up as this text.
            throw Error("invalid invitation");
        }
        // The second of expiry still counts: an invitation expiring at 100 is accepted at 100 and
        // refused at 101.
        if (invite.expires < clock.now().seconds) throw Error("invitation expired");
        // The device that used the invitation may present it again until it expires, so an
        // enrollment whose answer was lost can be repeated. Any other device is refused.
        if (invite.used_by && *invite.used_by != device_id)
            throw Error("invitation already used by another device", kInvitationUsed);
    }
    // Read under the write lock, so a revocation cannot slip in between this check and the grant.
    // A fresh invitation does not bring a revoked device back.
    if (load_revocation(store.connection, device.id)) throw Error("device revoked");
    const auto grant = crypto::sign_envelope(crypto::Grant{context.collection, device},
                                             own.secrets.authority_secret->text(), crypto::tag::grant);
    store::write_section_record(store.connection, Table::grants, device.id.to_string(), grant);
    // Marked in the same transaction as the grant, so an invitation is not spent without a grant
    // and no grant is given on one that stays unused.
    if (token)
        store::exec_with_params(store.connection, "UPDATE invites SET used_by=? WHERE token_hash=?",
                                std::string_view(device_id), std::string_view(token_hash));
    tx.commit();
    return store::load_table_json(store.connection, Table::grants,
                                  [](std::string_view t) { return json::from_text<SignedGrant>(t); });
}

// All grants are checked before the transaction starts, so one bad grant rejects the whole set and
// nothing is stored. Joining the same collection again passes and writes the context and grants
// once more.
void join_collection(store::Store& store, const store::Context& context, const std::vector<SignedGrant>& grants,
                     const std::optional<std::string>& logbook) {
    if (grants.empty() || grants.size() > kGrantSetLimit) throw Error("invalid grant set size");
    const auto own = store::check_secure_storage(store);
    // A context row that does not read is kept, not overwritten by whatever
    // a pairing peer sends.
    if (auto held = store::load_json_text_by_id(store.connection, Table::meta, meta_key::context)) {
        store::Context current;
        try {
            current = json::from_text<store::Context>(*held);
        } catch (const Error& e) {
            throw Error("this device's collection context is unreadable", e);
        }
        // Both must match: the same collection identifier under another authority is still a
        // different collection.
        if (current.collection != context.collection || current.authority != context.authority)
            throw Error("already belongs to another collection");
    }
    // Compares the whole device record, not just its identifier, so a grant for this identifier
    // with other contents does not count as its own.
    const auto mine =
        std::find_if(grants.begin(), grants.end(), [&](const SignedGrant& g) { return g.body.device == own.device; });
    if (mine == grants.end()) throw Error("missing own grant");
    store::check_record_device(*mine, context);
    for (const auto& grant : grants) store::check_record_device(grant, context);

    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    store::put_meta(store.connection, meta_key::context, context);
    for (const auto& grant : grants)
        store::write_section_record(store.connection, Table::grants, grant.body.device.id.to_string(), grant);
    // The name is optional decoration: one that is blank, not valid UTF-8 or longer than 64 code
    // points after trimming is ignored, and the join still succeeds. An earlier name then stays.
    if (logbook) {
        const std::string_view name = text::trim(*logbook);
        if (!name.empty() && text::is_valid_utf8(name) && text::code_point_count(name) <= 64)
            store::put_meta(store.connection, meta_key::logbook_name, std::string(name));
    }
    tx.commit();
}

// The revocation fixes the last event known here from the device, signs that, and drops the
// device's peer row. The projection is rebuilt before the commit, so the views and the revocation
// change together or not at all.
SignedRevocation revoke_device(store::Store& store, const Uuid& device) {
    const auto own = store::check_secure_storage(store);
    if (device == own.device.id) throw Error("cannot revoke current administrator");
    if (!own.secrets.authority_secret) throw Error("only collection administrator can revoke");
    const store::Context context = store::require_context(store);

    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    const std::string id = device.to_string();
    // A device that never received a grant cannot be revoked.
    if (!store::load_json_text_by_id(store.connection, Table::grants, id)) throw Error("unknown device");
    // These defaults stand when no event of the device is stored: sequence 0 and no hash.
    crypto::Revocation body{context.collection, device, 0, std::nullopt};
    // Fills the body through the reference; the returned 0 is only there to satisfy the row reader
    // and is dropped. If the device's newest node is number 12, the revocation names 12 and its
    // digest. It runs under the write lock, so no later event can arrive before the commit.
    store::query_row(store.connection,
                     "SELECT sequence, digest, previous FROM nodes WHERE device_id=? ORDER BY sequence DESC LIMIT 1",
                     {id}, [&](const store::Statement& s) {
                         body.through_sequence = s.count(0);
                         body.through_hash = s.text(1);
                         return 0;
                     });
    // Signed only now, because the signature has to cover the sequence and hash just filled in.
    auto revocation =
        crypto::sign_envelope(std::move(body), own.secrets.authority_secret->text(), crypto::tag::revocation);
    store::write_section_record(store.connection, Table::revocations, id, revocation);
    store::Statement forget(store.connection, "DELETE FROM peers WHERE id=?");
    store::bind_texts(forget, {id});
    forget.step();
    projection::rebuild_projection(store.connection, context, {});
    tx.commit();
    return revocation;
}

// A missing list reads as empty, and the set drops duplicates the stored list may hold.
std::set<Uuid> load_hidden_devices(store::Store& store) {
    auto list = store::load_meta<std::vector<Uuid>>(store.connection, meta_key::hidden_devices);
    if (!list) return {};
    return std::set<Uuid>(list->begin(), list->end());
}

// The revocation is required for showing a device again as well as for hiding it. Hiding twice or
// showing one that is not hidden leaves the set as it was, and the list is written back whole in
// the set's order.
void hide_revoked_device(store::Store& store, const Uuid& device, bool hide) {
    if (!load_revocation(store.connection, device)) throw Error(messages::only_a_revoked_device_can_be_hidden());
    auto hidden = load_hidden_devices(store);
    if (hide)
        hidden.insert(device);
    else
        hidden.erase(device);
    store::put_meta(store.connection, meta_key::hidden_devices, std::vector<Uuid>(hidden.begin(), hidden.end()));
}

}  // namespace korvale::logbooks
