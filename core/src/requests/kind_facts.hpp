#pragma once
// What each request kind declares of itself, once, beside its form:
//
//   struct SavePreset {
//       static constexpr KindFacts facts{"save_preset", Area::station, Changes::logbook, FieldDevice::may_send};
//       ...
//   };
//
// The name table, the area variants, the read-only set, the field device's
// subset, the kinds after which the free heap goes back and the front end's
// declarations are folds over these facts (requests/request.hpp, dispatch/).
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <variant>

#include "json/json.hpp"
#include "json/variant.hpp"

namespace korvale::requests {

// The one list of areas: requests/<area>.hpp, handlers/<area>/,
// dispatch/arms_<area>.cpp and the tests' folders go by these names. The
// desktop request holds the areas before `field`, in this order (a default
// request is the first kind of the first area, the snapshot); field mode's
// kinds are a request of their own (requests/field.hpp).
enum class Area : unsigned char { logbooks, contacts, files, station, sync, services, programs, field };
inline constexpr std::size_t kDesktopAreaCount = static_cast<std::size_t>(Area::field);

enum class Changes : unsigned char {
    nothing,         // read-only: the front end is not told of a change
    logbook,         // the front end hears of a change once it ran, even when it failed
    unless_dry_run,  // read-only when its member dry_run is set
};

// Whether a field (mobile) device may send the kind.
enum class FieldDevice : unsigned char { refused, may_send };

// Whether handling the kind builds large passing structures (a whole file,
// every contact of the log), so that the heap it leaves free goes back to
// the system after it.
enum class Heap : unsigned char { small, large };

struct KindFacts {
    std::string_view name;  // as `command` gives it
    Area area;
    Changes changes;
    FieldDevice field = FieldDevice::refused;
    Heap heap = Heap::small;
};

template <class K>
concept Kind = std::is_same_v<decltype(K::facts), const KindFacts>;

template <class... K>
struct KindList {
    static_assert((Kind<K> && ...), "each kind declares its facts (requests/kind_facts.hpp)");
    static constexpr std::size_t size = sizeof...(K);
    template <class... L>
    friend constexpr KindList<K..., L...> operator+(KindList, KindList<L...>) {
        return {};
    }
};

// Each area's kinds, listed once beside their forms (requests/<area>.hpp):
//
//   template <>
//   struct AreaList<Area::station> {
//       using type = KindList<Wsjtx, Rig, ...>;
//   };
//
// requests/request.hpp checks every area's list against the table of kinds
// in both directions, so a form left out of either fails to compile naming it.
template <Area A>
struct AreaList;
template <Area A>
using AreaListOf = typename AreaList<A>::type;

// The facts of the kinds of a list, by position.
template <class... K>
constexpr std::array<KindFacts, sizeof...(K)> facts_of(KindList<K...>) {
    return {K::facts...};
}

// The position of kind K in a list; the list's size when K is not in it.
template <class K, class... L>
constexpr std::size_t position_in(KindList<L...>) {
    std::size_t i = 0;
    (void)((std::is_same_v<K, L> ? true : (++i, false)) || ...);
    return i;
}
template <class K, class L>
inline constexpr bool listed_in = position_in<K>(L{}) < L::size;

// The variant of a list's kinds.
template <class L>
struct variant_of;
template <class... K>
struct variant_of<KindList<K...>> {
    using type = std::variant<K...>;
};
template <class L>
using VariantOf = typename variant_of<L>::type;

// Whether kind K declares its members in a field table (json_record) beside
// its form. A kind without members needs none: it carries nothing.
template <class K>
inline constexpr bool has_field_table = requires {
    json_record(json::type<K>);
};

// Fails to compile, naming the kind K it was instantiated with, when K has
// members but no field table: its reader would take it as carrying nothing,
// and every member would stay at its default whatever the request said.
template <class K, bool declared = has_field_table<K> || std::is_empty_v<K>>
struct kind_has_a_field_table {
    static_assert(declared, "a kind with members declares them in its field table, json_record, beside its form");
};

// The tagged-variant table of the kinds of V by their facts' names: a kind
// without members carries nothing.
template <class... K>
requires(Kind<K>&&...) constexpr auto kind_variants(json::type_t<std::variant<K...>>) {
    static_assert((sizeof(kind_has_a_field_table<K>) && ...));
    constexpr auto kind = []<class T>(std::type_identity<T>) {
        if constexpr (has_field_table<T>)
            return json::kind<T>(T::facts.name);
        else
            return json::unit_kind<T>(T::facts.name);
    };
    return json::internally_tagged<std::variant<K...>>("Request", "command", kind(std::type_identity<K>{})...);
}

}  // namespace korvale::requests
