#pragma once
// Streams that damage a session on its way, for the fault tests of the
// session and sync layers: frames edited, repeated or swapped as they are
// written, and a connection cut after a number of bytes.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "network/frames.hpp"
#include "network/session_stream.hpp"

namespace korvale::testing_support {

// Passes the frames written through it on to `inner` as `edit` gives them:
// `edit` gets each frame with its index (from 1) and gives the frames to
// send in its place (none drops it, two repeat it).
class FrameEditStream final : public network::SessionStream {
public:
    using Edit = std::function<std::vector<Bytes>(int index, Bytes frame)>;
    FrameEditStream(std::unique_ptr<network::SessionStream> inner, Edit edit)
        : inner_(std::move(inner)), edit_(std::move(edit)) {}
    std::size_t read(std::span<std::uint8_t> buffer) override { return inner_->read(buffer); }
    std::size_t write(ByteView bytes) override {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        while (pending_.size() >= 4) {
            const std::size_t length = (std::size_t{pending_[0]} << 24) | (std::size_t{pending_[1]} << 16) |
                                       (std::size_t{pending_[2]} << 8) | pending_[3];
            if (pending_.size() < 4 + length) break;
            const auto end = pending_.begin() + 4 + static_cast<std::ptrdiff_t>(length);
            Bytes frame(pending_.begin() + 4, end);
            pending_.erase(pending_.begin(), end);
            for (const Bytes& out : edit_(++frames_, std::move(frame))) network::write_handshake_frame(*inner_, out);
        }
        return bytes.size();
    }
    void extend_stream_deadline(network::Instant instant) override { inner_->extend_stream_deadline(instant); }
    void set_stream_deadline(network::Instant instant) override { inner_->set_stream_deadline(instant); }

private:
    std::unique_ptr<network::SessionStream> inner_;
    Edit edit_;
    Bytes pending_;
    int frames_ = 0;
};

// Carries `limit` bytes, read and written together, then drops the
// connection: the other end sees it close, this end fails from then on.
class CutStream final : public network::SessionStream {
public:
    CutStream(std::unique_ptr<network::SessionStream> inner, std::size_t limit)
        : inner_(std::move(inner)), left_(limit) {}
    std::size_t read(std::span<std::uint8_t> buffer) override {
        const std::size_t n = inner().read(buffer.first(std::min(buffer.size(), left_)));
        spend(n);
        return n;
    }
    std::size_t write(ByteView bytes) override {
        const std::size_t n = inner().write(bytes.first(std::min(bytes.size(), left_)));
        spend(n);
        return n;
    }
    void extend_stream_deadline(network::Instant instant) override {
        if (inner_) inner_->extend_stream_deadline(instant);
    }
    void set_stream_deadline(network::Instant instant) override {
        if (inner_) inner_->set_stream_deadline(instant);
    }

private:
    network::SessionStream& inner() {
        if (!inner_ || left_ == 0) {
            inner_.reset();
            throw Error("Connection reset by peer (os error 104)");
        }
        return *inner_;
    }
    void spend(std::size_t n) {
        left_ -= n;
        if (left_ == 0) inner_.reset();
    }
    std::unique_ptr<network::SessionStream> inner_;
    std::size_t left_;
};

}  // namespace korvale::testing_support
