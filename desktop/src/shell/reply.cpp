/*
 * Writes a command's answer as the text the page receives and sees that each call gets one answer.
 * Copies of a ReplyOnce share one State, which holds the callback until the first reply takes it
 * or the last copy is destroyed.
 */
#include "shell/reply.hpp"

#include <iostream>
#include <mutex>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/memory.hpp"
#include "base/text.hpp"

namespace korvale::shell {

std::string Reply::body() const {
    if (bytes) return value.as_string();
    return page_json(value);
}

std::string page_json_text(std::string compact) {
    if (text::is_valid_utf8(compact)) return compact;
    return text::from_utf8_lossy(compact);
}

namespace {

// From this size on a written reply gives the heap back: a page of a
// thousand rows is about half of it, the map's and the export's replies
// many times more.
constexpr std::size_t kLargeReply = std::size_t{1} << 20;

}  // namespace

void free_written_reply(const std::string* text) noexcept {
    // The size is read before the delete, and the heap is trimmed after it, when the text's memory
    // is free.
    const bool large = text->size() >= kLargeReply;
    delete text;
    if (large) give_back_free_memory();
}

std::string server_timing(std::chrono::steady_clock::time_point began, std::chrono::steady_clock::time_point answered,
                          std::chrono::steady_clock::time_point written) {
    using Ms = std::chrono::duration<double, std::milli>;
    return fmt::format("answer;dur={:.2f}, write;dur={:.2f}", Ms(answered - began).count(),
                       Ms(written - answered).count());
}

struct ReplyOnce::State {
    std::mutex mutex;
    Respond respond;

    explicit State(Respond r) : respond(std::move(r)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        // An empty callback means a reply was already given. Otherwise the failure is sent from
        // this destructor, which must not throw, so errors are only logged.
        if (!respond) return;
        try {
            respond(Reply::failure_text(std::string(kNoAnswer)));
        } catch (...) {
            std::cerr << "korvale: cannot answer a call that had no reply: " << current_error().full_text() << "\n";
        }
    }
};

ReplyOnce::ReplyOnce(Respond respond) : state_(std::make_shared<State>(std::move(respond))) {}

void ReplyOnce::operator()(Reply reply) const {
    Respond respond;
    {
        std::lock_guard lock(state_->mutex);
        respond = std::move(state_->respond);
        // A moved-from function has no specified state, so it is emptied explicitly. The callback
        // then runs outside the lock, so it may use another copy without a deadlock.
        state_->respond = nullptr;
    }
    if (respond) respond(std::move(reply));
}

}  // namespace korvale::shell
