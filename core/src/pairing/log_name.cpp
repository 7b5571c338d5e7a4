/*
 * Sends and receives the log's name as a sync delta after `paired`; both functions swallow every
 * exception, as the membership already stands without the name.
 */
#include "pairing/log_name.hpp"

#include <cstdint>

#include "base/error.hpp"
#include "pairing/code.hpp"
#include "store/settings.hpp"
#include "sync/delta.hpp"

namespace korvale::pairing {

namespace {

// A host that sends its name does so straight after `paired`.
constexpr std::int64_t kNameSeconds = 10;

}  // namespace

void send_log_name(network::NoiseSession& session, store::Store& store) noexcept {
    try {
        sync::DeltaPlan plan;
        if (auto row = store::latest_setting_row(store.connection, store::kLogbookNameKey))
            plan.records.emplace_back(store::Table::settings, std::move(*row));
        network::write_message_text(session, sync::build_sync_delta(plan, store.connection).text);
    } catch (...) {
    }
}

void receive_log_name(network::NoiseSession& session, store::Store& store) noexcept {
    try {
        // Replaces whatever deadline the pairing left, so a host that stays silent holds the
        // joiner up for about ten seconds only.
        set_session_deadline(session, kNameSeconds);
        sync::receive_deltas(session, store);
    } catch (...) {
    }
}

}  // namespace korvale::pairing
