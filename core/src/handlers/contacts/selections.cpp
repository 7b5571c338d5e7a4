/*
 * Turns a chosen set of contacts into one batch of corrections. Each handler supplies a step that
 * looks at a contact's current content and returns the change to make, or none when nothing would
 * differ. The shared walk resolves the selection, runs the step on each contact and counts the
 * results. Writing starts only after the whole selection has been walked, so an error on the way
 * leaves the log as it was, and a dry run takes the same path but stops before the write.
 */
#include "handlers/contacts/selections.hpp"

#include <array>
#include <functional>
#include <set>
#include <string>

#include <fmt/format.h>

#include "base/text.hpp"
#include "contact_cache/contact_cache.hpp"
#include "contact_cache/marks.hpp"
#include "handlers/messages.hpp"
#include "logbooks/batches.hpp"
#include "logbooks/view_queries.hpp"
#include "model/log_filter.hpp"
#include "model/operating.hpp"
#include "model/selections.hpp"
#include "session/session.hpp"
#include "store/presets.hpp"

namespace korvale::handlers {
namespace {

struct ChannelFields {
    std::string_view status;
    std::string_view date;
    std::string_view route;  // empty: the channel has no route
};

// Indexed by the numeric value of requests::MarkChannel without a bounds check, so the rows must
// keep the order of the enumerators and a new channel needs its row here.
constexpr std::array<ChannelFields, 4> kChannelFields{{
    {"QSL_RCVD", "QSLRDATE", "QSL_RCVD_VIA"},
    {"QSL_SENT", "QSLSDATE", "QSL_SENT_VIA"},
    {"LOTW_QSL_RCVD", "LOTW_QSLRDATE", ""},
    {"EQSL_QSL_RCVD", "EQSL_QSLRDATE", ""},
}};

// Null means the field is absent, which differs from present but empty. The pointer leads into the
// contact's own map and holds only while that entry exists.
const std::string* field_of(const model::Qso& qso, std::string_view name) {
    const auto it = qso.fields.find(std::string(name));
    return it == qso.fields.end() ? nullptr : &it->second;
}

// The whole value must be the single letter; a missing field, "N" or "Y" with a trailing space
// counts as not confirmed.
bool already_confirmed(const std::string* status) {
    return status != nullptr && (*status == "Y" || *status == "y" || *status == "V" || *status == "v");
}

// The change of one current contact, or none when it already holds what the
// request sets.
using ContactStep = std::function<std::optional<model::Change>(const model::Qso&)>;

// list_ids: the outcome names the contacts written, in walk order.
SelectionOutcome change_selection(session::Session& session, const requests::ContactSelection& selection, bool dry_run,
                                  bool list_ids, const ContactStep& step) {
    store::Store store = open_joined_store(session);
    const std::vector<contact_cache::SharedView> views = resolve_selection(session, store, selection);
    SelectionOutcome outcome;
    outcome.dry_run = dry_run;
    std::vector<logbooks::Correction> batch;
    for (const contact_cache::SharedView& view : views) {
        // One trashed or conflicted contact refuses the whole selection, in a dry run too.
        if (view->deleted || view->conflict) throw Error(messages::selection_in_trash_or_conflict());
        const model::Qso* current = model::current_qso(*view);
        // A view without current content enters neither count, so changed plus unchanged can be
        // less than the number selected.
        if (current == nullptr) continue;
        if (auto change = step(*current)) {
            // The heads come from the same view the step has just read, tying the correction to
            // the content it was worked out from.
            batch.push_back({view->id, model::heads_of(*view), std::move(*change)});
        } else {
            ++outcome.unchanged;
        }
    }
    // Counted before the batch is moved away below; in a dry run this is the number that would be
    // written.
    outcome.changed = batch.size();
    if (list_ids)
        for (const logbooks::Correction& entry : batch) outcome.ids.push_back(entry.id);
    if (!dry_run && !batch.empty()) {
        session::ProgressThrottle throttle = session.progress_reporter();
        logbooks::correct_qsos_batch(store, std::move(batch), session::progress_fn(throttle));
    }
    return outcome;
}

}  // namespace

ConfirmationMark read_confirmation_mark(std::vector<requests::MarkChannel> channels, std::string_view date,
                                        std::optional<requests::QslRoute> via) {
    if (channels.empty()) throw Error(messages::no_confirmation_chosen());
    const auto parsed = parse_date(text::trim(date));
    if (!parsed) throw Error(messages::invalid_date(date));
    return {std::move(channels), *parsed, via};
}

SelectionOutcome handle_mark_confirmation(session::Session& session, const requests::ContactSelection& selection,
                                          bool dry_run, const ConfirmationMark& mark) {
    // Zero-padded without separators: 7 March 2024 becomes "20240307".
    const std::string date = fmt::format("{:04}{:02}{:02}", mark.date.year, mark.date.month, mark.date.day);
    // Without a route the text stays empty, and the step then leaves any stored route field alone.
    const std::string_view route = !mark.via ? "" : *mark.via == requests::QslRoute::bureau ? "B" : "D";
    return change_selection(session, selection, dry_run, false,
                            [&](const model::Qso& current) -> std::optional<model::Change> {
                                model::Qso copy = current;
                                for (const requests::MarkChannel channel : mark.channels) {
                                    const ChannelFields& names = kChannelFields[static_cast<std::size_t>(channel)];
                                    // A confirmed channel keeps its status, date and route. With
                                    // "v" in QSL_RCVD and "N" in LOTW_QSL_RCVD, marking both
                                    // channels changes only the second.
                                    if (already_confirmed(field_of(current, names.status))) continue;
                                    copy.fields[std::string(names.status)] = "Y";
                                    copy.fields[std::string(names.date)] = date;
                                    if (!names.route.empty() && !route.empty())
                                        copy.fields[std::string(names.route)] = route;
                                }
                                // Equal only when every requested channel was already confirmed,
                                // since any other gets a new status.
                                if (copy == current) return std::nullopt;
                                return model::put_change(std::move(copy));
                            });
}

SelectionOutcome handle_assign_activity(session::Session& session, const requests::ContactSelection& selection,
                                        bool dry_run, const std::optional<model::Preset>& profile) {
    const std::string id_key(model::kActivityIdField);
    const std::string name_key(model::kActivityNameField);
    const std::string id_text = profile ? profile->id.to_string() : std::string();
    return change_selection(
        session, selection, dry_run, false, [&](const model::Qso& current) -> std::optional<model::Change> {
            // Both pointers lead into current, not copy, so the edits below cannot alter what is
            // compared.
            const std::string* id = field_of(current, id_key);
            const std::string* name = field_of(current, name_key);
            model::Qso copy = current;
            if (!profile) {
                // Either field alone is enough for a change; erasing the absent one does nothing.
                if (id == nullptr && name == nullptr) return std::nullopt;
                copy.fields.erase(id_key);
                copy.fields.erase(name_key);
                return model::put_change(std::move(copy));
            }
            // Must run before the comparison below: a contact that already carries this id and
            // name still counts as changed when a station field was filled.
            const bool filled = model::operating_to_adif_fields(profile->operating, copy);
            // The name is compared as well as the id, so a profile renamed since it was assigned
            // is written again under its new name.
            if (id != nullptr && *id == id_text && name != nullptr && *name == profile->name && !filled)
                return std::nullopt;
            copy.fields[id_key] = id_text;
            copy.fields[name_key] = profile->name;
            return model::put_change(std::move(copy));
        });
}

SelectionOutcome handle_trash_contacts(session::Session& session, const requests::ContactSelection& selection) {
    // The step returns a change for every contact it is given, so unchanged stays zero here.
    return change_selection(session, selection, false, true,
                            [](const model::Qso&) { return std::optional<model::Change>(model::delete_change()); });
}

}  // namespace korvale::handlers
