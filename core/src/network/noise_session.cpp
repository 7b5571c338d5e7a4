/*
 * Runs the three-message XX handshake over a stream from either side, then carries records and
 * messages over the session that comes out of it. Both sides end in finish, which takes the peer
 * key, handshake hash and cipher states from the handshake and starts the session's deadlines.
 * Message functions are built on the record functions, and a record is refused once the deadline
 * has passed. Each cipher state counts its messages, so both ends must handle records in the same
 * order, none skipped or repeated.
 */
#include "network/noise_session.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "crypto/keys.hpp"
#include "network/frames.hpp"
#include "network/messages.hpp"

namespace korvale::network {
namespace {

using noise::Role;
using noise::XxHandshake;

// The frame is read outside the try, so a stream failure keeps its own error. Only a message the
// handshake rejects is rethrown under kHandshakeUnreadable, with the cause attached.
Bytes read_handshake_message(XxHandshake& handshake, SessionStream& stream) {
    Bytes frame = read_handshake_frame(stream);
    try {
        return handshake.read_message(frame);
    } catch (const Error& e) {
        throw Error(std::string(kHandshakeUnreadable), e);
    }
}

// Call it after the third message. Both deadlines count from here, so time spent on the handshake
// is not charged to the session. The session keeps a pointer to the clock, which must outlive it.
NoiseSession finish(XxHandshake& handshake, std::unique_ptr<SessionStream> stream, const MonotonicClock& clock) {
    if (!handshake.remote_static()) throw Error("missing peer key");
    NoiseSession session;
    session.peer_key = hex_encode(*handshake.remote_static());
    const auto& hash = handshake.handshake_hash();
    session.binding.assign(hash.begin(), hash.end());
    session.transport = handshake.split();
    session.deadline = clock.now_ns() + kSessionDeadline;
    session.deadline_limit = clock.now_ns() + kSessionLimit;
    session.stream = std::move(stream);
    session.clock = &clock;
    return session;
}

void check_deadline(const NoiseSession& session) {
    // The instant of the deadline itself already counts as exceeded.
    if (!(session.clock->now_ns() < session.deadline)) throw Error("session deadline exceeded");
}

}  // namespace

NoiseSession dial_noise_session(std::unique_ptr<SessionStream> stream, std::string_view transport_secret,
                                std::optional<std::string_view> expected_peer_key, ByteView first_payload,
                                const HandshakeOptions& options) {
    // The decoded secret is wiped as soon as the handshake holds its copy.
    XxHandshake handshake(Role::initiator, crypto::decode_secret_hex(transport_secret).view(),
                          as_bytes(options.prologue), options.ephemeral_secret);
    write_handshake_frame(*stream, handshake.write_message(first_payload));
    read_handshake_message(handshake, *stream);
    // In XX the initiator's static key travels in message 3, so a wrong responder is turned away
    // before it learns who dialled. The comparison is on hex text, so an expected key in upper
    // case would not match.
    if (expected_peer_key) {
        const auto& key = handshake.remote_static();
        if (!key || hex_encode(*key) != *expected_peer_key) throw Error(messages::different_device_answers());
    }
    write_handshake_frame(*stream, handshake.write_message({}));
    return finish(handshake, std::move(stream), *options.clock);
}

NoiseSession respond_noise_session(std::unique_ptr<SessionStream> stream, std::string_view transport_secret,
                                   const HandshakeOptions& options) {
    // The decoded secret is wiped as soon as the handshake holds its copy.
    XxHandshake handshake(Role::responder, crypto::decode_secret_hex(transport_secret).view(),
                          as_bytes(options.prologue), options.ephemeral_secret);
    read_handshake_message(handshake, *stream);
    write_handshake_frame(*stream, handshake.write_message({}));
    read_handshake_message(handshake, *stream);
    return finish(handshake, std::move(stream), *options.clock);
}

Bytes route_payload(const Uuid& collection) {
    // The tag is 16 bytes long, so the payload comes to 16 + 16 = 32 bytes.
    Bytes out(kRouteTag.size() + collection.bytes.size());
    std::memcpy(out.data(), kRouteTag.data(), kRouteTag.size());
    std::memcpy(out.data() + kRouteTag.size(), collection.bytes.data(), collection.bytes.size());
    return out;
}

Bytes read_noise_record(NoiseSession& session) {
    check_deadline(session);
    // Opened in place: the frame's own buffer, fresh from the reader, holds
    // the plaintext.
    Bytes frame = read_handshake_frame(*session.stream);
    // Decryption drops the 16-byte tag, so a frame of 60,016 bytes shrinks to 60,000. A record
    // that does not authenticate throws here, before it can extend the deadline.
    const std::size_t n = session.transport.receive.decrypt({}, frame, frame.data());
    frame.resize(n);
    if (session.follow_records) extend_session_deadline(session);
    return frame;
}

void write_noise_record(NoiseSession& session, ByteView plaintext) {
    check_deadline(session);
    // Checked before sealing, so an oversized plaintext uses up no nonce and the cipher states of
    // both ends stay in step.
    if (plaintext.size() + noise::kTagLength > kMaxFrame) throw Error("message too long");
    // Length and ciphertext leave in one write: the bytes are those of two.
    Bytes buffer(4 + kMaxFrame);
    // Sealed 4 bytes in, which leaves room for the length that is known only afterwards.
    const std::size_t n = session.transport.send.encrypt({}, plaintext, buffer.data() + 4);
    put_frame_length(buffer.data(), n);
    session.stream->write_all(ByteView(buffer.data(), 4 + n));
    if (session.follow_records) extend_session_deadline(session);
}

std::string read_message_text(NoiseSession& session) {
    const Bytes header = read_noise_record(session);
    if (header.size() != 4) throw Error("invalid message header");
    const std::uint32_t total = get_be32(header.data());
    // Checked before the reserve, so a peer's header cannot ask for more than 8 MiB of memory.
    if (total == 0 || total > kMaxMessageSize) throw Error("invalid message size");
    std::string text;
    text.reserve(total);
    while (text.size() < total) {
        const Bytes chunk = read_noise_record(session);
        // An empty chunk would let the loop run without progress. Chunks shorter than
        // kMessageChunk are accepted wherever they come, as long as the sum does not pass total.
        if (chunk.empty() || chunk.size() > kMessageChunk || text.size() + chunk.size() > total)
            throw Error("invalid chunk length");
        text.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    }
    return text;
}

void write_message_text(NoiseSession& session, std::string_view text) {
    if (text.size() > kMaxMessageSize) throw Error("message exceeds prototype limit");
    std::uint8_t header[4];
    put_frame_length(header, text.size());
    write_noise_record(session, header);
    // A text of 150,000 bytes leaves as the header and records of 60,000, 60,000 and 30,000 bytes;
    // substr cuts the last one short.
    for (std::size_t at = 0; at < text.size(); at += kMessageChunk)
        write_noise_record(session, as_bytes(text.substr(at, kMessageChunk)));
}

void extend_session_deadline(NoiseSession& session) {
    // With the clock 10 s after the start the candidate is 130 s; at 1,150 s it is held to the
    // limit of 1,200 s.
    const Instant candidate = std::min(session.clock->now_ns() + kSessionExtension, session.deadline_limit);
    if (candidate > session.deadline) session.deadline = candidate;
    session.stream->extend_stream_deadline(candidate);
}

}  // namespace korvale::network
