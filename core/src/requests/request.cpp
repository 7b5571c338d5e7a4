#include "requests/request.hpp"

#include "requests/invoke.hpp"

namespace korvale::requests {

std::string_view kind_name(std::size_t number) noexcept {
    static const auto names = json::detail::kind_names(json::detail::variants_of<Request>);
    return number < names.size() ? names[number] : std::string_view{};
}

LogFilter filter_of(const Rows& rows) {
    return {rows.query, rows.only_new,   rows.unconfirmed, rows.confirmed, rows.bands,
            rows.modes, rows.activities, rows.grid,        rows.ids,       rows.day};
}

Request request_from_value(const json::Value& value) { return json::from_value<Request>(value); }

Request request_from_invoke(const json::Value* arguments, std::string_view command) {
    return read_request_argument<Request>(arguments, command);
}

}  // namespace korvale::requests
