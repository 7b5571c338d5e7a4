#include "shell/reply.hpp"

namespace korvale::shell {

std::string Reply::body() const {
    if (bytes) return value.get<std::string>();
    // Invalid UTF-8 from a back-end text must not abort the answer.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace korvale::shell
