/*
 * Issues invitations and turns them into text and back. Issuing checks the device's authority, the
 * lifetime and the collection before it draws a token; the table then receives the token's hash
 * and expiry, while the plain token leaves in the returned ticket. The text format belongs to the
 * store's functions, and reading adds a size limit and one common message for the errors they
 * throw.
 */
#include "pairing/ticket.hpp"

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/messages.hpp"
#include "store/authorize.hpp"
#include "store/sqlite.hpp"
#include "sync/message.hpp"

namespace korvale::pairing {

namespace {

constexpr Message kInvalidJson{"nieprawidłowe zaproszenie JSON", "invalid JSON invitation"};

}  // namespace

std::string ticket_token_hash(std::string_view token) { return sha256_hex(token); }

std::string new_ticket_token() {
    Bytes bytes = random_bytes(32);
    std::string token = hex_encode(bytes);
    // The hex string carries the secret from here on; without the wipe a second copy would linger
    // in freed memory.
    secure_zero(bytes.data(), bytes.size());
    return token;
}

Ticket issue_invitation(store::Store& store, std::string_view address, std::int64_t lifetime, const Clock& clock) {
    const store::DeviceSecrets own = store::check_secure_storage(store);
    if (!own.secrets.authority_secret) throw Error("only collection administrator can issue invitations");
    if (lifetime < 1 || lifetime > kMaxTicketLifetime) throw Error("invitation lifetime must be 1..3600 seconds");
    if (!store::has_context(store.connection)) throw Error("device has not joined a collection");
    Ticket ticket;
    ticket.protocol = std::string(sync::kMeshProtocol);
    ticket.address = std::string(address);
    ticket.context = store::load_context(store.connection);
    ticket.server = own.device;
    ticket.token = new_ticket_token();
    // An absolute time in seconds: issued at 1,000 with a lifetime of 300, the ticket and its row
    // both carry 1,300.
    ticket.expires = clock.now().seconds + lifetime;
    const std::string hash = ticket_token_hash(ticket.token);
    store::exec_with_params(store.connection, "INSERT INTO invites(token_hash,expires) VALUES (?,?)",
                            std::string_view(hash), ticket.expires);
    return ticket;
}

std::string write_ticket(const Ticket& ticket) { return store::serialize_ticket(ticket); }

Ticket read_ticket(std::string_view text) {
    if (text.size() > kTicketTextLimit) throw Error("invitation too large");
    try {
        return store::read_ticket_str(text);
    } catch (const Error& e) {
        // The parser's own error stays attached as the cause.
        throw Error(tr(kInvalidJson), e);
    }
}

}  // namespace korvale::pairing
