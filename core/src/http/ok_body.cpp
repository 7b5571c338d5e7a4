/*
 * Runs one request through the client and gathers its answer in an OkBody, which the two sink
 * callbacks fill by reference while perform runs.
 */
#include "http/ok_body.hpp"

#include <utility>

namespace korvale::http {

std::expected<OkBody, Failure> read_ok_body(const Client& client, const Request& request, std::uint64_t cap) {
    OkBody result;
    Sink sink;
    sink.on_head = [&](const Head& head) {
        result.status = head.status;
        return result.ok();
    };
    sink.on_piece = [&](std::string_view piece) {
        // The body never grows past cap, so this subtraction cannot wrap. With cap 10 and 8 bytes
        // held, a piece of 3 is refused whole.
        if (piece.size() > cap - result.body.size()) {
            result.too_large = true;
            return false;
        }
        result.body.append(piece);
        return true;
    };
    auto outcome = client.perform(request, sink);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    result.body_failure = std::move(outcome->body_failure);
    return result;
}

}  // namespace korvale::http
