#pragma once
// The canonical texts of many values in turn through one emitter, whose
// work room (the member and object lists, the text buffer) stays from
// value to value: a caller writing one text per item spares their
// allocation on every item.
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::json {

class CanonicalWriter {
public:
    CanonicalWriter() = default;
    CanonicalWriter(const CanonicalWriter&) = delete;
    CanonicalWriter& operator=(const CanonicalWriter&) = delete;

    // The canonical text of v, which replaces the one before and stays
    // until the next write.
    template <class T>
    std::string_view write(const T& v) {
        if (emitter_) {
            emitter_->restart();
        } else {
            text_.clear();
            emitter_.emplace(text_);
        }
        try {
            detail::write_from(*emitter_, v);
        } catch (...) {
            // A write that failed half way may leave objects open: the next
            // one starts from a new emitter.
            emitter_.reset();
            throw;
        }
        return emitter_->text();
    }

private:
    // A whole value leaves the emitter's lists empty: only its text and
    // the comma owed to a next value remain to be cleared.
    struct Emitter : CanonicalEmitter {
        using CanonicalEmitter::CanonicalEmitter;
        void restart() noexcept {
            clear_text();
            comma_ = false;
        }
    };
    std::string text_;
    std::optional<Emitter> emitter_;
};

}  // namespace korvale::json
