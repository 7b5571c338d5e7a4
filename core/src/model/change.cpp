/*
 * Looks a change kind's name up by its enumerator value, so the table must keep the enum's order.
 */
#include "model/change.hpp"

#include <array>

namespace korvale::model {

std::string_view change_kind_name(ChangeKind kind) noexcept {
    static constexpr std::array<std::string_view, 5> kNames{"put", "delete", "restore", "purge", "confirm"};
    return kNames[static_cast<std::size_t>(kind)];
}

}  // namespace korvale::model
