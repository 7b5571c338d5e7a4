#pragma once
// What one event does to one contact.
#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "model/confirmation.hpp"
#include "model/erased_event.hpp"
#include "model/qso.hpp"

namespace korvale::model {

enum class ChangeKind : std::uint8_t { put, delete_, restore, purge, confirm };

std::string_view change_kind_name(ChangeKind kind) noexcept;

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
