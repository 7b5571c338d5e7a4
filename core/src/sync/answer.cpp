/*
 * Answers one accepted session: checks this device's own grant, runs the responder handshake,
 * reads the first message and hands it to the sync or pairing branch. Control runs from
 * respond_session into answer_session, which first asks whether a stored grant names the key
 * proved in the handshake. A caller so named takes its slot before its message is read; another
 * must first be vouched for by what the message carries, and a large message is scanned as text
 * before it is parsed. Failures travel as Error up to respond_session, which sends a fixed refusal
 * and rethrows the cause.
 */
#include "sync/answer.hpp"

#include <optional>
#include <string>
#include <variant>

#include "base/error.hpp"
#include "json/text_reader.hpp"
#include "logbooks/membership.hpp"
#include "store/authorize.hpp"
#include "store/messages.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "sync/peers.hpp"
#include "sync/round.hpp"
#include "sync/session_messages.hpp"

namespace korvale::sync {

namespace {

constexpr std::string_view kTooLargeUnplaced = "first message of an unknown device too large";
constexpr std::string_view kNoFreeSlot = "all session slots are taken";

// The top-level members a large first message is judged by, found without
// building anything of the others; nothing when the text is not a plain
// object with each of them once.
struct OpeningMembers {
    std::optional<std::string> type;
    std::optional<std::string> protocol;
    // Points into the scanned text, so it must not outlive that string.
    std::optional<std::string_view> grant;  // the member's text
};

// An empty object gives a result with no members set, while a repeated member, a non-string type
// or protocol, or a json::Failure gives nullopt. The caller refuses a missing type and a nullopt
// alike.
std::optional<OpeningMembers> scan_opening(std::string_view text) {
    json::TextReader r(text, true);
    OpeningMembers out;
    try {
        if (r.peek_ws() != '{') return std::nullopt;
        r.eat();
        if (r.peek_ws() == '}') return out;
        for (;;) {
            if (r.peek_ws() != '"') return std::nullopt;
            r.eat();
            // Copied out because parsing a string value below uses the same scratch buffer.
            const std::string key(r.parse_string(r.scratch));
            if (r.peek_ws() != ':') return std::nullopt;
            r.eat();
            const int first = r.peek_ws();
            // Taken after peek_ws has passed the white space, so the slice begins at the value
            // itself: in {"grant": {"a":1}} start is 10, the index after skip_value is 17, and the
            // member's text is the 7 characters between.
            const std::size_t start = r.index();
            auto text_member = [&](std::optional<std::string>& into) {
                if (into || first != '"') return false;
                r.eat();
                into = std::string(r.parse_string(r.scratch));
                return true;
            };
            if (key == "type" || key == "protocol") {
                if (!text_member(key == "type" ? out.type : out.protocol)) return std::nullopt;
            } else {
                r.skip_value();
                if (key == "grant") {
                    if (out.grant) return std::nullopt;
                    out.grant = text.substr(start, r.index() - start);
                }
            }
            const int next = r.peek_ws();
            r.eat();
            if (next == '}') return out;
            if (next != ',') return std::nullopt;
        }
    } catch (const json::Failure&) {
        return std::nullopt;
    }
}

// The grant checks of a sync round, the ones that need nothing but the
// grant and the handshake's key.
void check_caller_grant(store::Store& store, const store::SignedGrant& grant, std::string_view peer_key) {
    // A grant that passes the record check still has to name the key this session proved, so one
    // made out for another device does not admit the caller.
    store::check_record_device(grant, store::require_context(store));
    if (grant.body.device.transport_key != peer_key) throw Error("transport key does not match device grant");
}

bool opens_pairing(std::string_view kind) {
    return kind == "pair_code_request" || kind == "pair" || kind == "pair_request";
}

// A first message too large to hold as a tree on a stranger's word: only a
// sync whose grant passes may be parsed whole.
void vouch_for_large(store::Store& store, const network::NoiseSession& session, std::string_view text) {
    const auto members = scan_opening(text);
    if (!members || !members->type) throw Error(std::string(kTooLargeUnplaced));
    if (*members->type != "sync") {
        if (opens_pairing(*members->type) || *members->type == "error") throw Error(std::string(kTooLargeUnplaced));
        throw Error("unexpected initial request");
    }
    // An absent protocol compares unequal too, so it ends in this same refusal.
    if (members->protocol != kMeshProtocol) throw Error("unsupported protocol");
    if (!members->grant) throw Error("missing field `grant`");
    // Only the grant's slice is built into a type here; the rest of the message stays text until
    // this check has passed.
    check_caller_grant(store, json::from_text<store::SignedGrant>(*members->grant), session.peer_key);
}

// Whether the message of a caller no grant here names may go on: a sync
// with a grant that passes, or a pairing this logbook serves.
void vouch_for(store::Store& store, const network::NoiseSession& session, const Message& first,
               const PairingBranch& pairing) {
    // A large sync that passed the scan is checked again here, this time on the parsed message.
    if (const auto* sync = std::get_if<Sync>(&first)) {
        if (sync->protocol != kMeshProtocol) throw Error("unsupported protocol");
        check_caller_grant(store, sync->grant, session.peer_key);
        return;
    }
    if (!opens_pairing(message_kind(first))) throw Error("unexpected initial request");
    if (!pairing) throw Error("pairing refused on the other device");
}

// Without an admitted callback there is no slot limit and every caller passes.
void admit(const CallerProgress& progress) {
    if (progress.admitted && !progress.admitted()) throw Error(std::string(kNoFreeSlot));
}

}  // namespace

bool granted_caller(store::Store& store, std::string_view peer_key) {
    for (const auto& grant : store::load_table_json(store.connection, store::Table::grants, read_stored_grant)) {
        // Comparing keys first keeps the full grant check to the grants that name this caller. One
        // that fails does not end the search, as a later grant may hold the same key.
        if (grant.body.device.transport_key != peer_key) continue;
        try {
            store::check_device_grant(store, grant, peer_key);
            return true;
        } catch (const Error&) {
            // revoked or foreign: it vouches for nobody
        }
    }
    return false;
}

void answer_session(store::Store& store, network::NoiseSession& session, const PairingBranch& pairing,
                    const CallerProgress& progress) {
    const bool granted = granted_caller(store, session.peer_key);
    if (granted) admit(progress);
    const std::string text = network::read_message_text(session);
    // A message of exactly 65,536 bytes is still parsed directly; from 65,537 on, a caller without
    // a grant goes through the scan first.
    if (!granted && text.size() > kUnplacedMessageTree) vouch_for_large(store, session, text);
    const Message first = parse_received(text);
    if (!granted) {
        vouch_for(store, session, first, pairing);
        // Comes after vouching, so a caller turned away there never asks for a slot. Each caller
        // reaches admit at most once, here or before the read.
        admit(progress);
    }
    if (const auto* sync = std::get_if<Sync>(&first)) return answer_sync(store, session, *sync);
    // Repeated for granted callers, who skipped vouch_for; an empty pairing must not be called.
    if (!opens_pairing(message_kind(first))) throw Error("unexpected initial request");
    if (!pairing) throw Error("pairing refused on the other device");
    pairing(store, session, first);
}

void respond_session(store::Store& store, std::unique_ptr<network::SessionStream> stream, const PairingBranch& pairing,
                     const CallerProgress& progress, const network::HandshakeOptions& options) {
    const store::SignedGrant own = store::own_device_grant(store);
    // Runs before the stream is moved into the handshake, so a failure here destroys the stream
    // unused and the caller gets no reply.
    store::check_device_grant(store, own, own.body.device.transport_key);
    const store::DeviceSecrets secrets = store::check_secure_storage(store);
    network::NoiseSession session =
        network::respond_noise_session(std::move(stream), secrets.secrets.transport_secret.text(), options);
    if (progress.handshake_done) progress.handshake_done();
    try {
        answer_session(store, session, pairing, progress);
    } catch (const Error& e) {
        // The full disk is tested first, so it wins if an error carries both marks.
        const std::string_view refusal = e.carries(store::kFullDisk)            ? kRejectedOutOfSpace
                                         : e.carries(logbooks::kInvitationUsed) ? kRejectedInvitationUsed
                                                                                : kRequestRejected;
        try {
            write_message(session, Message(ErrorReply{std::string(refusal)}));
        } catch (const Error&) {
            // the caller may already be gone; the reason below is what counts
        }
        // Rethrows the session's own failure, even when sending the refusal failed as well, since
        // that inner exception has already been handled.
        throw;
    }
}

}  // namespace korvale::sync
