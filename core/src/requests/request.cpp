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

// The reader's target: each kind is built in place inside its area, so the
// variant of every kind (the reading form) is described but never built,
// and no special member or visitor of all the kinds is instantiated.
struct RequestSink {
    Request& out;
    template <std::size_t I>
    KindAt<I>& emplace() {
        using K = KindAt<I>;
        return std::get<K>(out.emplace<AreaOf<K>>(std::in_place_type<K>));
    }
};

Request read_request(const json::Value& value) {
    Request out;
    try {
        json::detail::ValueSource s(value);
        RequestSink sink{out};
        json::detail::read_internal(s, sink, json::detail::variants_of<RequestForm>);
    } catch (json::Failure& f) {
        json::detail::throw_error(std::move(f));
    }
    return out;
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

Request request_from_value(const json::Value& value) { return read_request(value); }

Request request_from_invoke(const json::Value* arguments, std::string_view command) {
    return read_request_argument_with(arguments, command, read_request);
}

}  // namespace korvale::requests
