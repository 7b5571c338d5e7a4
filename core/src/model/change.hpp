#pragma once
// What one event does to one contact.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "model/confirmation.hpp"
#include "model/erased_event.hpp"
#include "model/qso.hpp"

namespace korvale::model {

enum class ChangeKind : std::uint8_t { put, delete_, restore, purge, confirm };

// The name of each kind: the tag of a change's JSON form, and the kind of an
// erased event and of a node row.
inline constexpr std::array<std::string_view, 5> kChangeKindNames{"put", "delete", "restore", "purge", "confirm"};
constexpr std::string_view change_kind_name(ChangeKind kind) noexcept {
    return kChangeKindNames[static_cast<std::size_t>(kind)];
}

// The kind of change an erased event stood for; a purge has no erased form.
constexpr ChangeKind change_kind_of(ErasedKind kind) noexcept {
    switch (kind) {
        case ErasedKind::put: return ChangeKind::put;
        case ErasedKind::delete_: return ChangeKind::delete_;
        case ErasedKind::restore: return ChangeKind::restore;
        case ErasedKind::confirm: return ChangeKind::confirm;
    }
    return ChangeKind::put;
}
constexpr std::optional<ErasedKind> erased_kind_of(ChangeKind kind) noexcept {
    for (ErasedKind e : {ErasedKind::put, ErasedKind::delete_, ErasedKind::restore, ErasedKind::confirm})
        if (change_kind_of(e) == kind) return e;
    return std::nullopt;
}

struct PutChange {
    Qso qso;
    bool operator==(const PutChange&) const = default;
};
struct DeleteChange {
    bool operator==(const DeleteChange&) const = default;
};
struct RestoreChange {
    Qso qso;
    bool operator==(const RestoreChange&) const = default;
};
struct PurgeChange {
    std::vector<ErasedEvent> erased;
    bool operator==(const PurgeChange&) const = default;
};
struct ConfirmChange {
    Confirmation confirmation;
    bool operator==(const ConfirmChange&) const = default;
};

// The alternative's index is the kind's index.
struct Change {
    std::variant<PutChange, DeleteChange, RestoreChange, PurgeChange, ConfirmChange> value;

    ChangeKind kind() const noexcept { return static_cast<ChangeKind>(value.index()); }
    // The contact a put or restore carries; null for the other kinds.
    const Qso* contact() const noexcept {
        if (const auto* p = std::get_if<PutChange>(&value)) return &p->qso;
        if (const auto* r = std::get_if<RestoreChange>(&value)) return &r->qso;
        return nullptr;
    }
    bool operator==(const Change&) const = default;
};

inline Change put_change(Qso qso) { return {PutChange{std::move(qso)}}; }
inline Change delete_change() { return {DeleteChange{}}; }
inline Change restore_change(Qso qso) { return {RestoreChange{std::move(qso)}}; }
inline Change purge_change(std::vector<ErasedEvent> erased) { return {PurgeChange{std::move(erased)}}; }
inline Change confirm_change(Confirmation c) { return {ConfirmChange{std::move(c)}}; }

}  // namespace korvale::model
