#include "network/session_stream.hpp"

namespace korvale::network {

const ErrorMark kTimedOut{"timed out"};

void SessionStream::read_exact(std::span<std::uint8_t> buffer) {
    while (!buffer.empty()) {
        const std::size_t n = read(buffer);
        if (n == 0) throw Error("failed to fill whole buffer");
        buffer = buffer.subspan(n);
    }
}

void SessionStream::write_all(ByteView bytes) {
    while (!bytes.empty()) {
        const std::size_t n = write(bytes);
        if (n == 0) throw Error("failed to write whole buffer");
        bytes = bytes.subspan(n);
    }
}

}  // namespace korvale::network
