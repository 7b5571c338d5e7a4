#include "requests/request.hpp"

#include "requests/invoke.hpp"
#include "requests/request_form.hpp"

namespace korvale::requests {

namespace {

// Each kind of the table stands in exactly one area, and the areas hold
// nothing else.
template <class K, class... Areas>
constexpr std::size_t areas_holding(std::variant<Areas...>*) {
    return (std::size_t{detail::in_area<K, Areas>::value} + ...);
}
template <class... K, class... Areas>
constexpr bool each_kind_in_one_area(KindList<K...>, std::variant<Areas...>* areas) {
    return ((areas_holding<K>(areas) == 1) && ...) && (std::variant_size_v<Areas> + ...) == sizeof...(K);
}
static_assert(each_kind_in_one_area(Kinds{}, static_cast<Request*>(nullptr)));

Request from_form(RequestForm&& form) {
    return std::visit([](auto&& kind) { return Request(std::move(kind)); }, std::move(form));
}

}  // namespace

std::size_t number_of(const Request& r) noexcept {
    return requests::visit([]<class K>(const K&) { return kind_number<K>; }, r);
}

std::string_view kind_name(std::size_t number) noexcept {
    static const auto names = json::detail::kind_names(json::detail::variants_of<RequestForm>);
    return number < names.size() ? names[number] : std::string_view{};
}

LogFilter filter_of(const Rows& rows) {
    return {rows.query, rows.only_new,   rows.unconfirmed, rows.confirmed, rows.bands,
            rows.modes, rows.activities, rows.grid,        rows.ids,       rows.day};
}

Request request_from_value(const json::Value& value) { return from_form(json::from_value<RequestForm>(value)); }

Request request_from_invoke(const json::Value* arguments, std::string_view command) {
    return from_form(read_request_argument<RequestForm>(arguments, command));
}

}  // namespace korvale::requests
