#pragma once
// What a command answers: a JSON success value, raw bytes, or a failure
// value that rejects the page's call.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace korvale::shell {

using Json = nlohmann::json;

struct Reply {
    bool ok = true;
    Json value;          // the answer, or the failure value (usually a string)
    bool bytes = false;  // value holds raw bytes in a string (basemap)

    static Reply success(Json v) { return Reply{true, std::move(v), false}; }
    static Reply failure(Json v) { return Reply{false, std::move(v), false}; }
    static Reply failure_text(std::string text) { return Reply{false, Json(std::move(text)), false}; }
    static Reply raw(std::string data) { return Reply{true, Json(std::move(data)), true}; }

    // Compact JSON text as the page receives it; raw bytes unchanged.
    std::string body() const;
};

// Called exactly once per invocation, from any thread.
using Respond = std::function<void(Reply)>;

}  // namespace korvale::shell
