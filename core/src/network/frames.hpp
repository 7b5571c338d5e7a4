#pragma once
// Handshake frames: a 4-byte big-endian length and that many bytes, the
// wire unit of the handshake and of every encrypted record.
#include <cstddef>

#include "base/bytes.hpp"
#include "network/session_stream.hpp"

namespace korvale::network {

inline constexpr std::size_t kMaxFrame = 65'535;

// "invalid frame size" for a length of 0 or above 65,535; stream errors
// pass unchanged.
Bytes read_handshake_frame(SessionStream& stream);
// "frame too large" above 65,535 bytes, before anything is written.
void write_handshake_frame(SessionStream& stream, ByteView bytes);

void put_frame_length(std::uint8_t* out, std::size_t length) noexcept;

}  // namespace korvale::network
