#pragma once
// What a command answers: a JSON success value, raw bytes, or a failure
// value that rejects the page's call.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::shell {

struct Reply {
    bool ok = true;
    json::Value value;   // the answer, or the failure value (usually a string)
    bool bytes = false;  // value holds raw bytes in a string (basemap)

    static Reply success(json::Value v) { return Reply{true, std::move(v), false}; }
    static Reply failure(json::Value v) { return Reply{false, std::move(v), false}; }
    static Reply failure_text(std::string text) { return Reply{false, json::Value(std::move(text)), false}; }
    static Reply raw(std::string data) { return Reply{true, json::Value(std::move(data)), true}; }

    // Compact JSON text as the page receives it (page_json); raw bytes
    // unchanged.
    std::string body() const;
};

// Compact JSON for the page: a value's members as it holds them, a record's
// in field order. A back-end text that is not valid UTF-8 has each faulty
// sequence replaced by U+FFFD, so the page always receives valid JSON.
// page_json_text does that replacement on text already written.
std::string page_json_text(std::string compact);
template <class T>
std::string page_json(const T& v) {
    return page_json_text(json::to_compact(v));
}

// Frees the text of a reply once it has been written. A large one (with
// the value it was written from) leaves many pages free in the heap, and
// the next request, which gives them back otherwise, may be long in coming:
// they go back to the system now.
void free_written_reply(const std::string* text) noexcept;

// The Server-Timing value of a command reply, so the page can tell the back
// end's share of a request from the rest: "answer" from the request to the
// command's reply, "write" for writing its text, in milliseconds.
std::string server_timing(std::chrono::steady_clock::time_point began, std::chrono::steady_clock::time_point answered,
                          std::chrono::steady_clock::time_point written);

// Called exactly once per invocation, from any thread.
using Respond = std::move_only_function<void(Reply)>;

// The failure text of a call that ended without a reply: a task dropped by
// a pool that is shutting down, an exception on the way to the answer.
inline constexpr std::string_view kNoAnswer = "the command ended without an answer";

// Makes sure a call is answered exactly once. Copies share one answer: the
// first reply given to any of them goes to `respond`, later ones are
// dropped, and when the last copy goes away before any reply it answers
// Reply::failure_text(kNoAnswer).
class ReplyOnce {
public:
    explicit ReplyOnce(Respond respond);
    void operator()(Reply reply) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace korvale::shell
