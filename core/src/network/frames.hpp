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

// Big-endian 32-bit numbers, as every framing here writes them.
inline void put_be32(std::uint8_t* out, std::uint32_t v) noexcept {
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}
inline std::uint32_t get_be32(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

}  // namespace korvale::network
