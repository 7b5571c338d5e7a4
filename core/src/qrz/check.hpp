#pragma once
// The check of the whole log against every connected QRZ logbook: the
// report of every difference, the receipts of the exact pairs with their
// confirmations and upload marks, and the entries an import may take.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/monotonic.hpp"
#include "base/time.hpp"
#include "model/view.hpp"
#include "qrz/report.hpp"
#include "qrz/service.hpp"
#include "store/store.hpp"

namespace korvale::qrz {

inline constexpr std::int64_t kCheckDeadlineSeconds = 1800;

// The clocks of a check; tests fix them.
struct CheckClocks {
    const Clock* clock = &system_clock();
    const MonotonicClock* monotonic = &steady_clock();
};

// Fails with the first error met; nothing of a failed run is stored before
// its receipts.
std::pair<QrzCheckReport, QrzCheckState> qrz_compare(store::Store& store, const QrzLogbookService& service,
                                                     const CheckClocks& clocks = {});
// As above, over the views given (every view of the log: a session's
// contact cache) instead of every view read from the store.
std::pair<QrzCheckReport, QrzCheckState> qrz_compare(store::Store& store, std::span<const model::SharedView> views,
                                                     const QrzLogbookService& service, const CheckClocks& clocks = {});

// One line for the user of what QRZ answers a FETCH with this option:
// its fields but ADIF in name order, the key hidden, each value cut to 120
// characters; or the failure with its causes. Never fails.
std::string qrz_fetch_probe(const QrzLogbookService& service, std::string_view key, std::string_view option);

// The STATUS COUNT: trimmed, an optional "+", decimal digits within 64
// bits; anything else counts 0.
std::uint64_t qrz_status_count(std::optional<std::string_view> value);

}  // namespace korvale::qrz
