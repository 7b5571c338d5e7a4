#pragma once
// The read side of the contact views outside the write paths: views with
// their stored confirmations laid over them, the last content of contacts
// in the trash, the counts field operation asks for, and the predicates
// that match a contact against a call, band and mode.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "model/log_filter.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "projection/confirmations.hpp"
#include "projection/feed.hpp"
#include "store/store.hpp"

namespace korvale::logbooks {

// Recomputes the view's stale channels and writes the current record of
// every confirmation channel that counts for it (projection::CountsFor)
// into the contact of each variant that carries one (the channel's ADIF
// fields removed first). Stale is left empty for a view in the trash or in
// conflict, or without stored state.
void overlay_view_confirmations(model::QsoView& view, const std::map<std::string, projection::ChannelState>* state);

// The overlay for a list of views; above 64 views the confirmation records
// are read once for all contacts, else once per view. With qrz_received,
// the ids of the views whose current QRZ record counts for their current
// contact and carries the received flag are added to it.
void overlay_confirmations(store::Store& store, std::vector<model::QsoView>& views,
                           model::UuidSet* qrz_received = nullptr);

// Every view in id order, overlaid (all states; callers filter).
std::vector<model::QsoView> current_qso_views(store::Store& store);

// The change feed, overlaid; qrz_received as for overlay_confirmations.
projection::ViewChanges changed_qso_views(store::Store& store, std::int64_t cursor,
                                          model::UuidSet* qrz_received = nullptr);

// Every view, overlaid, as changed_qso_views gives them from the start of
// the feed, read in one snapshot of the log. On a log of more than 64 views
// the views are read on the store's connection while the confirmation
// records are read on a second, read-only connection of the same file, the
// two read transactions seeing the same data; when a write lands between
// their starts both are opened again, and after a few tries one connection
// reads everything. With spent, the confirmation states read are left there
// for the caller to free where it costs nothing. `between` runs after the
// first transaction has begun and before the second does (tests write
// there). With digests, the rows' digests are gathered there when the views
// are read on their own connection; it stays empty otherwise.
projection::ViewChanges all_qso_views(store::Store& store, model::UuidSet* qrz_received = nullptr,
                                      projection::CurrentRecords* spent = nullptr,
                                      const std::function<void()>& between = {},
                                      std::optional<projection::ViewDigests>* digests = nullptr);

// One contact's view, overlaid; "QSO not found" without one.
model::QsoView load_qso_with_confirmations(store::Store& store, const Uuid& id);

// What the contact showed at `heads`: the content of the first head, in
// the order given, whose change carries one; when every head is a delete,
// the same one step down, among the events the deletes were written over
// (in digest order, as a view lists its variants), and so on. For a contact
// in the trash that is the version on screen when it went there, alike on
// every device: timestamps and per-device sequences do not order two
// devices' edits. None when the walk meets no content (erased events count
// as absent).
std::optional<model::Qso> content_shown_at(store::Connection& connection, const Uuid& id,
                                           std::vector<std::string> heads);

// The same from the heads of the contact's own event graph, read from its
// events alone (for contacts whose stored view cannot be trusted).
std::optional<model::Qso> content_at_graph_heads(store::Connection& connection, const Uuid& id);

// The content every contact in the trash and not in conflict showed when
// it was trashed (content_shown_at its delete), with its confirmations.
// Contacts without one are left out.
std::map<Uuid, model::Qso> qsos_with_confirmations(store::Store& store);
// The same among the views given (every view of the log, in any order: a
// session's contact cache); only the trashed contacts' events and records
// are read.
std::map<Uuid, model::Qso> qsos_with_confirmations(store::Store& store, std::span<const model::QsoView> views);
std::map<Uuid, model::Qso> qsos_with_confirmations(store::Store& store, std::span<const model::SharedView> views);
// The same for one view (its heads are read, not its content); none when
// it is not in the trash, is in conflict, or its events give no content.
std::optional<model::Qso> trashed_with_confirmations(store::Store& store, const model::QsoView& view);

// Contacts that carry the flag field with exactly "Y" on the channel's
// current record, whose view is neither deleted nor in conflict with a
// contact in its first variant, and for which that record counts. With
// ids, only those (read one by one up to 64 ids, else all records at once).
std::set<Uuid> contacts_with_channel_flag(store::Store& store, const std::optional<model::UuidSet>& ids,
                                          std::string_view channel, std::string_view flag);

// The "QRZ" labels, by contact: a QRZ logbook confirmation on a contact
// neither deleted nor in conflict. The whole labels map, with the QSL
// file's, is confirmation_match::overlay_qrz_confirmations.
model::ConfirmationLabels qrz_confirmation_labels(store::Store& store,
                                                  const std::optional<model::UuidSet>& ids = std::nullopt);

// Field sessions whose phase is not finished.
std::int64_t count_open_activations(store::Connection& connection);
// Live contacts of the activity whose start falls on day (YYYY-MM-DD).
std::int64_t count_activity_contacts_on_day(store::Connection& connection, std::string_view activity,
                                            std::string_view day);

// False for a blank band or a mode without a group; else the trimmed calls
// and bands are equal ignoring ASCII case and the mode groups agree.
bool same_call_and_mode_group(const model::Qso& qso, std::string_view call, std::string_view band,
                              std::string_view mode);
// What same_call_and_mode_group asks of one contact, for passes over many
// contacts that trim the typed call and band and work out both mode groups
// once: `call` and `band` trimmed, `qso_group` the contact's.
bool same_trimmed_call_and_group(const model::Qso& qso, std::string_view qso_group, std::string_view call,
                                 std::string_view band, std::string_view group);
// The start begins with day_prefix, and with an activity given, the
// contact's APP_KORVALE_ACTIVITY_ID is exactly that.
bool on_day_and_activity(const model::Qso& qso, std::string_view day_prefix,
                         const std::optional<std::string>& activity);
// The same, and the start begins with day_prefix, and with an activity
// given, the contact's APP_KORVALE_ACTIVITY_ID is exactly that.
bool same_call_mode_day_and_activity(const model::Qso& qso, std::string_view call, std::string_view band,
                                     std::string_view mode, std::string_view day_prefix,
                                     const std::optional<std::string>& activity);

}  // namespace korvale::logbooks
