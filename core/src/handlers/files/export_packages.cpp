/*
 * Runs the two halves of an export package, preparing a preview and publishing it, each over a
 * freshly opened store and the log views cached in the session's contact cache slot. The caller
 * carries the preview from the first to the second in its request.
 */
#include "handlers/files/export_packages.hpp"

#include "contact_cache/contact_cache.hpp"
#include "export/package.hpp"
#include "model/selection_json.hpp"
#include "rules/rule_source.hpp"

namespace korvale::handlers {

model::Manifest prepare_export(session::Session& session, const requests::PrepareExport& request, const Clock& clock) {
    // Source and selection are read before the store is opened, so a failure in either leaves it
    // untouched.
    const rules::RuleSource source = rules::read_rule_source_from_content(request.source.value);
    // A request without a selection gets the default-constructed one.
    const model::ExportSelection selection =
        request.selection.given() ? model::read_export_selection(request.selection.value) : model::ExportSelection{};
    store::Store store = open_joined_store(session);
    return exports::handle_prepare_export(
        store, contact_cache::cached_log_views(session.slot<contact_cache::ContactCacheSlot>(), store), source,
        request.recipe, selection, clock);
}

model::Manifest publish_export(session::Session& session, const requests::PublishExport& request) {
    store::Store store = open_joined_store(session);
    return exports::handle_publish_export(
        store, contact_cache::cached_log_views(session.slot<contact_cache::ContactCacheSlot>(), store), request.preview,
        request.directory);
}

}  // namespace korvale::handlers
