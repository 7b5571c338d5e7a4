#pragma once
// An established session: the Noise handshake over a stream, then records
// (one transport message per frame) and messages (byte texts of up to 8 MiB
// cut into records of 60,000 bytes), all bounded by the session deadline.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/bytes.hpp"
#include "base/ids.hpp"
#include "base/monotonic.hpp"
#include "network/noise.hpp"
#include "network/session_stream.hpp"

namespace korvale::network {

inline constexpr std::string_view kPrologue = "korvale/mesh/15";
inline constexpr std::string_view kRouteTag = "korvale-route/1:";
inline constexpr std::size_t kMaxMessageSize = 8'388'608;
inline constexpr std::size_t kMessageChunk = 60'000;
inline constexpr Instant kSessionDeadline = 30 * kNanosPerSecond;
inline constexpr Instant kSessionExtension = 120 * kNanosPerSecond;
inline constexpr Instant kSessionLimit = 1200 * kNanosPerSecond;

inline constexpr std::string_view kHandshakeUnreadable =
    "handshake could not be read; the other device may run a different Korvale version, or its key was substituted";

struct NoiseSession {
    std::string peer_key;  // X25519, lower-case hex
    Bytes binding;         // the handshake hash; both ends hold the same
    Instant deadline = 0;
    Instant deadline_limit = 0;
    noise::TransportState transport;
    std::unique_ptr<SessionStream> stream;
    const MonotonicClock* clock = &steady_clock();
    // Set while DeadlineFollowsRecords lives.
    bool follow_records = false;
};

// While one lives, every record that is read or written whole moves the
// session's deadline on as extend_session_deadline does. A message of
// megabytes on a slow link takes longer than one extension, though its
// records keep coming; the deadline then follows them, and a peer that
// stops sending (or reading) is still cut one extension after its last
// record, never later than the session's limit.
class DeadlineFollowsRecords {
public:
    explicit DeadlineFollowsRecords(NoiseSession& session)
        : session_(session), was_(std::exchange(session.follow_records, true)) {}
    ~DeadlineFollowsRecords() { session_.follow_records = was_; }
    DeadlineFollowsRecords(const DeadlineFollowsRecords&) = delete;
    DeadlineFollowsRecords& operator=(const DeadlineFollowsRecords&) = delete;

private:
    NoiseSession& session_;
    bool was_;
};

// What tests change about a handshake; the defaults are the product's.
struct HandshakeOptions {
    std::string_view prologue = kPrologue;
    std::optional<ByteView> ephemeral_secret;  // drawn fresh when absent
    const MonotonicClock* clock = &steady_clock();
};

// The initiator. transport_secret is 64 hex digits; when expected_peer_key
// is given the responder must prove exactly that lower-case hex key, checked
// before message 3 is sent. On failure the stream is dropped.
NoiseSession dial_noise_session(std::unique_ptr<SessionStream> stream, std::string_view transport_secret,
                                std::optional<std::string_view> expected_peer_key, ByteView first_payload,
                                const HandshakeOptions& options = {});
// The responder, for the answering paths; the caller checks peer_key
// against its grants afterwards.
NoiseSession respond_noise_session(std::unique_ptr<SessionStream> stream, std::string_view transport_secret,
                                   const HandshakeOptions& options = {});

// Message 1's payload of a sync dial: the route tag and the collection's
// 16 bytes.
Bytes route_payload(const Uuid& collection);

Bytes read_noise_record(NoiseSession& session);
void write_noise_record(NoiseSession& session, ByteView plaintext);

// One message as its byte text. The message layer above parses and writes
// the JSON.
std::string read_message_text(NoiseSession& session);
void write_message_text(NoiseSession& session, std::string_view text);

// Moves the deadline to min(now + 120 s, limit), never earlier, and the
// stream's deadline with it.
void extend_session_deadline(NoiseSession& session);

}  // namespace korvale::network
