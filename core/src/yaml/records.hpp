#pragma once
// YAML forms of records from the same tables as their JSON forms: a record's
// json_record table gives its name, its keys in declaration order and which
// are required (json::field) or take their default (json::optional,
// json::defaulted); json_enum tables give the variant names. The member
// types choose the reading:
//   std::string                      read_yaml_text
//   bool                             read_yaml_bool
//   std::uint16_t, _32_t, _64_t      read_yaml_unsigned
//   std::pair<uint32_t, uint32_t>,
//   std::array<uint32_t, 2>          read_yaml_pair
//   std::optional<T>                 read_yaml_optional of T
//   std::vector<T>                   read_yaml_list of T
//   enumerations (json_enum)         read_yaml_enum
//   records (json_record)            read_yaml_record
// A type may give its own reading instead, found by argument-dependent
// lookup:  T yaml_read(json::type_t<T>, yaml::Reader&);
//
//   RulePack p = yaml::parse_document<RulePack>(text, yaml::program_limits);
#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "json/json.hpp"
#include "yaml/reader.hpp"

namespace korvale::yaml {

template <class T>
T read(Reader& r);

namespace detail {

template <class T>
concept OwnReading = requires(Reader& r) {
    { yaml_read(json::type<T>, r) } -> std::same_as<T>;
};

template <class>
inline constexpr bool unsupported = false;

template <class T>
struct RecordTable {
    static constexpr auto record = json::detail::record_of<T>;
    static constexpr std::size_t size = decltype(record)::size;
    static constexpr auto keys = std::apply(
        [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.name...}; }, record.fields);
    static constexpr std::uint64_t required = std::apply(
        [](const auto&... f) {
            std::uint64_t mask = 0, bit = 1;
            ((mask |= f.may_be_absent ? 0 : bit, bit <<= 1), ...);
            return mask;
        },
        record.fields);
};

template <class T>
T read_record(Reader& r) {
    using Table = RecordTable<T>;
    std::apply(
        [](const auto&... f) {
            static_assert((std::is_void_v<typename std::decay_t<decltype(f)>::codec_type> && ...),
                          "a field with a codec of its own needs a yaml_read");
        },
        Table::record.fields);
    auto in = r.enter();
    const Node at = r.node();
    const RecordShape shape{Table::record.name, Table::keys.data(), Table::size, Table::required};
    T out{};
    read_yaml_record(r, shape, [&](std::size_t i) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((i == I
                  ? (void)(out.*(std::get<I>(Table::record.fields).member) =
                               read<typename std::decay_t<decltype(std::get<I>(Table::record.fields))>::member_type>(r))
                  : void()),
             ...);
        }
        (std::make_index_sequence<Table::size>());
    });
    if (Table::record.check) {
        auto checked = Table::record.check(out);
        if (!checked) r.fail_at(checked.error(), at.line, at.column);
    }
    return out;
}

template <class E>
E read_enum(Reader& r) {
    static constexpr auto table = json::detail::enum_of<E>;
    static constexpr auto names = [] {
        std::array<std::string_view, table.values.size()> n{};
        for (std::size_t i = 0; i < n.size(); ++i) n[i] = table.values[i].second;
        return n;
    }();
    return table.values[read_yaml_enum(r, names.data(), names.size())].first;
}

}  // namespace detail

template <class T>
T read(Reader& r) {
    if constexpr (detail::OwnReading<T>) {
        return yaml_read(json::type<T>, r);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return read_yaml_text(r);
    } else if constexpr (std::is_same_v<T, bool>) {
        return read_yaml_bool(r);
    } else if constexpr (std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t> ||
                         std::is_same_v<T, std::uint64_t>) {
        return static_cast<T>(read_yaml_unsigned(r, 8 * sizeof(T)));
    } else if constexpr (std::is_same_v<T, std::pair<std::uint32_t, std::uint32_t>>) {
        return read_yaml_pair(r);
    } else if constexpr (std::is_same_v<T, std::array<std::uint32_t, 2>>) {
        const auto [a, b] = read_yaml_pair(r);
        return T{a, b};
    } else if constexpr (json::detail::is_optional<T>::value) {
        return read_yaml_optional(r, [](Reader& r2) { return read<typename T::value_type>(r2); });
    } else if constexpr (json::detail::is_vector<T>::value) {
        return read_yaml_list(r, [](Reader& r2) { return read<typename T::value_type>(r2); });
    } else if constexpr (json::detail::DescribedEnum<T>) {
        return detail::read_enum<T>(r);
    } else if constexpr (json::detail::DescribedRecord<T>) {
        return detail::read_record<T>(r);
    } else {
        static_assert(detail::unsupported<T>, "no YAML reading for this type");
    }
}

// One whole text as one document whose root is a T (the document rule).
template <class T>
T parse_document(std::string_view text, const Limits& limits) {
    Reader r(text, limits);
    T v = read<T>(r);
    r.finish();
    return v;
}

}  // namespace korvale::yaml
