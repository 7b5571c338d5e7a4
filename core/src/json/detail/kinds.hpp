#pragma once
// What the readers and writers know about a field type: which way it is
// described (record, enumeration, variants, wrapper, codec) and which
// standard container it is. Part of json/json.hpp; not included directly.
#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/flat_map.hpp"
#include "base/ids.hpp"
#include "base/inline_vector.hpp"

namespace korvale::json::detail {

template <class T>
concept DescribedRecord = requires {
    json_record(type<T>);
};
template <class T>
concept DescribedEnum = requires {
    json_enum(type<T>);
};
template <class T>
concept HasCodec = requires {
    typename Codec<T>::Wire;
};
template <class T>
concept DescribedVariants = requires {
    json_variants(type<T>);
};
template <class T>
concept DescribedTransparent = requires {
    json_transparent(type<T>);
};

template <class T>
inline constexpr auto record_of = json_record(type<T>);
template <class T>
inline constexpr auto enum_of = json_enum(type<T>);

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T, std::size_t N>
struct is_vector<InlineVector<T, N>> : std::true_type {};
// Maps keyed by text, or by UUIDs written as text.
template <class T>
struct is_string_map : std::false_type {};
template <class T, class C, class A>
struct is_string_map<std::map<std::string, T, C, A>> : std::true_type {};
template <class T, class C, class A>
struct is_string_map<std::map<Uuid, T, C, A>> : std::true_type {};
template <class K, class T, class C>
struct is_string_map<FlatMap<K, T, C>> : std::is_convertible<const K&, std::string_view> {};
template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};
// Fixed-length arrays: "an array of length N" in messages.
template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};

template <class F>
struct is_flatten : std::false_type {};
template <class T, class M>
struct is_flatten<Flatten<T, M>> : std::true_type {};

}  // namespace korvale::json::detail
