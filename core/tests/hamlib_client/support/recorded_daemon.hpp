#pragma once
// Replies that Hamlib's own daemons gave, recorded in
// vectors/hamlib/hamlib-4.5.4.json, played back by a line server that
// expects the recorded commands in their order.
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "json/value.hpp"
#include "support/hamlib_daemon.hpp"
#include "support/paths.hpp"
#include "support/vector_file.hpp"

namespace korvale::hamlib_client::testing {

struct Exchange {
    std::string sent;  // one or more lines, each with its LF
    std::string reply;
};

inline json::Value recorded_hamlib() {
    const auto file = testing_support::vectors_dir() / "hamlib/hamlib-4.5.4.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("missing vector file " + file.string());
    return json::parse_value(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The exchange of the daemon (a member of the file) that sent exactly this.
inline Exchange recorded(const json::Value& doc, std::string_view daemon, std::string_view sent, int nth = 0) {
    for (const json::Value& e : testing_support::member(testing_support::member(doc, daemon), "exchanges").items())
        if (testing_support::member(e, "sent").as_string() == sent && nth-- == 0)
            return {std::string(sent), testing_support::member(e, "reply").as_string()};
    throw std::runtime_error("no recorded exchange for " + std::string(sent));
}

// Answers each exchange once its whole command has come, in order; a line
// that does not belong to the next exchange is kept as unexpected and
// answered with a refusal.
class ReplayDaemon {
public:
    explicit ReplayDaemon(std::vector<Exchange> script)
        : script_(std::move(script)),
          server_([this](int, const std::string& line) -> std::optional<std::string> { return answer(line); }) {}
    std::uint16_t port() const { return server_.port(); }
    std::vector<std::string> unexpected() const {
        std::lock_guard lock(mutex_);
        return unexpected_;
    }
    bool finished() const {
        std::lock_guard lock(mutex_);
        return next_ == script_.size();
    }

private:
    std::optional<std::string> answer(const std::string& line) {
        std::lock_guard lock(mutex_);
        pending_ += line + "\n";
        if (next_ < script_.size() && script_[next_].sent.starts_with(pending_)) {
            if (pending_ != script_[next_].sent) return std::string();
            pending_.clear();
            return script_[next_++].reply;
        }
        unexpected_.push_back(pending_);
        pending_.clear();
        return std::string("RPRT -11\n");
    }

    std::vector<Exchange> script_;
    mutable std::mutex mutex_;
    std::size_t next_ = 0;
    std::string pending_;
    std::vector<std::string> unexpected_;
    testing_support::LineServer server_;  // last, so its threads end first
};

}  // namespace korvale::hamlib_client::testing
