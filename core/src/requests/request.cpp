#include "requests/request.hpp"

#include "requests/invoke.hpp"
#include "requests/request_form.hpp"

namespace korvale::requests {

namespace {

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
    return number < kKindFacts.size() ? kKindFacts[number].name : std::string_view{};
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
