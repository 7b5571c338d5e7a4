#pragma once
// Checking chosen contacts against their QRZ logbooks and sending those QRZ
// does not hold. A contact is marked uploaded only after QRZ answered that
// it holds it; one whose answer never came stays unmarked, so the next run
// or check finds it again.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "qrz/check.hpp"
#include "qrz/service.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

inline constexpr std::size_t kMaxChosen = 250;
inline constexpr std::int64_t kUploadDeadlineSeconds = 600;

// One row of the reply: status "confirmed", "waiting", "missing" or
// "error" (then error holds the message, else it is null).
struct QrzContactOutcome {
    Uuid id;
    std::string call;
    std::string status;
    std::optional<std::string> error;
    bool operator==(const QrzContactOutcome&) const = default;
};
constexpr auto json_record(json::type_t<QrzContactOutcome>) {
    using R = QrzContactOutcome;
    return json::record<R>("QrzContactOutcome", json::field("id", &R::id), json::field("call", &R::call),
                           json::field("status", &R::status), json::optional("error", &R::error));
}

// 1 to 250 ids; one row per distinct id, in id order. Fails as a whole
// before anything is sent when a chosen contact is unfit.
std::vector<QrzContactOutcome> qrz_upload_contacts(store::Store& store, const QrzLogbookService& service,
                                                   std::span<const Uuid> ids, bool upload,
                                                   const CheckClocks& clocks = {});

// Any number of ids, sent in batches of 250 one after another; the first
// batch that fails ends it.
std::vector<QrzContactOutcome> qrz_send_missing(store::Store& store, const QrzLogbookService& service,
                                                std::span<const Uuid> ids, const CheckClocks& clocks = {});

}  // namespace korvale::qrz
