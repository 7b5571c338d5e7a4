#pragma once
// The three changes made at once to contacts chosen in the log view
// (handlers/selection.hpp): confirmations marked, a work profile assigned or
// taken off, a move to the trash. Each change is worked out in memory and
// written in one batch, every entry or none.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "contact_cache/contact_cache.hpp"
#include "handlers/selection.hpp"
#include "json/json.hpp"
#include "model/preset.hpp"
#include "requests/arguments.hpp"
#include "store/store.hpp"

namespace korvale::session {
class Session;
}  // namespace korvale::session

namespace korvale::handlers {

struct SelectionOutcome {
    std::uint64_t changed = 0;
    std::uint64_t unchanged = 0;
    bool dry_run = false;
    std::vector<Uuid> ids;  // the contacts moved to the trash
    bool operator==(const SelectionOutcome&) const = default;
};
constexpr auto json_record(json::type_t<SelectionOutcome>) {
    return json::record<SelectionOutcome>("SelectionOutcome", json::field("changed", &SelectionOutcome::changed),
                                          json::field("unchanged", &SelectionOutcome::unchanged),
                                          json::field("dry_run", &SelectionOutcome::dry_run),
                                          json::defaulted("ids", &SelectionOutcome::ids).omit_if_empty());
}

struct ConfirmationMark {
    std::vector<requests::MarkChannel> channels;
    Date date;
    std::optional<requests::QslRoute> via;
};

// The request's marks: "no confirmation chosen" without a channel, then the
// date trimmed and read as %Y-%m-%d ("invalid date: {}" with the text as
// sent).
ConfirmationMark read_confirmation_mark(std::vector<requests::MarkChannel> channels, std::string_view date,
                                        std::optional<requests::QslRoute> via);

// Every channel not already confirmed ("Y" or "V", any case) gets status
// "Y", the date and, for cards with a route, the route.
SelectionOutcome handle_mark_confirmation(session::Session& session, const requests::ContactSelection& selection,
                                          bool dry_run, const ConfirmationMark& mark);
// With a profile: its id and name, and the station fields it fills where
// the contact has none. Without: both activity fields taken off.
SelectionOutcome handle_assign_activity(session::Session& session, const requests::ContactSelection& selection,
                                        bool dry_run, const std::optional<model::Preset>& profile);
SelectionOutcome handle_trash_contacts(session::Session& session, const requests::ContactSelection& selection);

}  // namespace korvale::handlers
