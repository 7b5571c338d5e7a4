/*
 * Moves one length-prefixed frame between memory and a session stream. The header counts the
 * payload alone, so 256 bytes go out as 00 00 01 00 and then the data.
 */
#include "network/frames.hpp"

#include <cstdint>

namespace korvale::network {

void put_frame_length(std::uint8_t* out, std::size_t length) noexcept {
    put_be32(out, static_cast<std::uint32_t>(length));
}

Bytes read_handshake_frame(SessionStream& stream) {
    std::uint8_t header[4];
    stream.read_exact(header);
    const std::uint32_t length = get_be32(header);
    // Checked before the buffer is made, so a received header cannot ask for more than kMaxFrame
    // bytes.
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
