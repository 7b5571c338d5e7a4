/*
 * Turns a selection of the logbook into a stored preview, and later that preview into files on
 * disk. Both requests run prepare_export_files on views taken inside an open transaction: the
 * first stores the whole result, the second feeds the stored rule, recipe, selection and time back
 * in and compares outcomes. Disk work begins only once those checks have passed and their
 * transaction is committed.
 */
#include "export/package.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "export/messages.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::exports {
namespace {

// Every Error from loading the context becomes the "not joined" refusal, with the first error
// handed on beside it; other exception types pass through unchanged.
Uuid joined_collection(store::Store& store) {
    try {
        return store::load_context(store.connection).collection;
    } catch (const Error& e) {
        throw Error(tr(messages::not_joined), e);
    }
}

// The log's views as the preparation reads them, and what holds them.
struct HeldViews {
    // Keeps the list alive while the raw pointers in views are in use, so the two must travel
    // together.
    std::shared_ptr<const std::vector<model::SharedView>> held;
    std::vector<const model::QsoView*> views;
};

HeldViews held_views(const model::LogViews& log_views) {
    HeldViews out{log_views(), {}};
    out.views = model::view_pointers(*out.held);
    return out;
}

}  // namespace

model::Manifest handle_prepare_export(store::Store& store, const model::LogViews& log_views,
                                      const rules::RuleSource& source, std::string_view recipe,
                                      const model::ExportSelection& selection, const Clock& clock) {
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    const Uuid collection = joined_collection(store);
    const HeldViews log = held_views(log_views);
    // The time goes in as text because publishing passes the same text again, which gives equal
    // ADIF heads. A moment with 250000000 nanos is written with three digits and loses nothing.
    PreparedExport prepared =
        prepare_export_files(source, recipe, selection, collection, log.views, manifest_time(clock.now()));
    // A preview with issues is stored too; publishing is what refuses it, through its ready flag.
    store::put_meta(store.connection, store::meta_key::export_preview, prepared);
    tx.commit();
    return std::move(prepared.manifest);
}

model::Manifest handle_publish_export(store::Store& store, const model::LogViews& log_views, const Uuid& preview,
                                      const std::filesystem::path& directory) {
    PreparedExport stored;
    {
        store::Transaction tx(store.connection, store::Transaction::Kind::deferred);
        auto kept = store::load_json_by_id(store.connection, store::Table::meta, store::meta_key::export_preview,
                                           read_prepared_export);
        if (!kept) throw Error(tr(messages::no_preview));
        stored = std::move(*kept);
        const model::Manifest& m = stored.manifest;
        // Each preparation draws a new random id, so even an unchanged selection prepared again
        // makes the earlier id stale.
        if (m.id != preview) throw Error(std::string(messages::preview_replaced));
        if (!m.ready) throw Error(tr(messages::not_ready));
        if (joined_collection(store) != m.collection) throw Error(tr(messages::collection_mismatch));
        const HeldViews log = held_views(log_views);
        // Only the views are fresh here. The new manifest gets an id of its own, so ids are left
        // out of the comparison.
        const PreparedExport again =
            prepare_export_files(stored.rule, m.recipe, m.selection, m.collection, log.views, m.created_at);
        // The digest covers exported contacts only: an edit outside the selection does not block
        // publishing. This test comes before the content test, so that a changed log is reported
        // as such.
        if (!again.manifest.ready || again.manifest.input_digest != m.input_digest)
            throw Error(std::string(messages::input_changed));
        if (again.contents != stored.contents || json::digest_of(again.manifest.files) != json::digest_of(m.files))
            throw Error(tr(messages::integrity_failed));
        tx.commit();
    }
    // Only the directory itself: its parent must be there, and an existing
    // directory is never written into.
    if (::mkdir(directory.c_str(), 0777) != 0)
        throw Error(std::string(messages::needs_new_directory),
                    Error(std::error_code(errno, std::generic_category()).message()));
    // After a failure the directory stays, and mkdir would refuse it next time, hence the request
    // for a new one. The stored preview is untouched and can be published again.
    try {
        write_export_package(stored.manifest, stored.rule, stored.contents, directory);
    } catch (const Error& e) {
        throw Error(format(messages::incomplete, directory.string(), e.message()), e);
    }
    return std::move(stored.manifest);
}

void write_export_package(const model::Manifest& manifest, const rules::RuleSource& rule,
                          const std::map<std::string, std::string>& contents, const std::filesystem::path& directory) {
    for (const auto& [name, text] : contents) {
        // The names come from slugs and numbers; a stored preview is outside
        // input all the same.
        if (!files::is_safe_component(name)) throw Error("unsafe file name in export preview");
        write_new_file(directory / name, text);
    }
    write_new_file(directory / "rules.json", rules::write_rule_source_pretty(rule));
    // Written last, so a manifest under its final name means every other file was finished.
    write_new_file(directory / "manifest.json", json::to_pretty(manifest));
}

void write_new_file(const std::filesystem::path& path, std::string_view bytes) {
    // For "a.adi" this gives ".a.adi.part" in the same directory, so the move does not cross file
    // systems.
    const std::filesystem::path temporary = path.parent_path() / ("." + path.filename().string() + ".part");
    try {
        if (!files::write_new_synced(temporary, bytes))
            throw Error(std::make_error_code(std::errc::file_exists).message());
        files::move_no_replace(temporary, path);
    } catch (...) {
        std::error_code ignored;
        // The error_code form reports a failed removal without throwing, so the first exception is
        // the one rethrown.
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace korvale::exports
