#include "network/frames.hpp"

#include <cstdint>

namespace korvale::network {

void put_frame_length(std::uint8_t* out, std::size_t length) noexcept {
    const auto n = static_cast<std::uint32_t>(length);
    out[0] = static_cast<std::uint8_t>(n >> 24);
    out[1] = static_cast<std::uint8_t>(n >> 16);
    out[2] = static_cast<std::uint8_t>(n >> 8);
    out[3] = static_cast<std::uint8_t>(n);
}

Bytes read_handshake_frame(SessionStream& stream) {
    std::uint8_t header[4];
    stream.read_exact(header);
    const std::uint32_t length = (std::uint32_t{header[0]} << 24) | (std::uint32_t{header[1]} << 16) |
                                 (std::uint32_t{header[2]} << 8) | std::uint32_t{header[3]};
    if (length == 0 || length > kMaxFrame) throw Error("invalid frame size");
    Bytes frame(length);
    stream.read_exact(frame);
    return frame;
}

void write_handshake_frame(SessionStream& stream, ByteView bytes) {
    if (bytes.size() > kMaxFrame) throw Error("frame too large");
    std::uint8_t header[4];
    put_frame_length(header, bytes.size());
    stream.write_all(header);
    stream.write_all(bytes);
}

}  // namespace korvale::network
