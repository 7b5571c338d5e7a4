#pragma once
// The two requests of an export package over one open store: preparing a
// preview (kept in meta export_preview, one per logbook) and publishing it
// into a directory of its own once a second preparation proves that the
// logbook still gives the same package.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "export/prepare.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::exports {

// Prepares from every view of the logbook and keeps the result, all in one
// transaction, the views asked for inside it: a refusal keeps the earlier
// preview. The manifest is the reply.
model::Manifest handle_prepare_export(store::Store& store, const model::LogViews& log_views,
                                      const rules::RuleSource& source, std::string_view recipe,
                                      const model::ExportSelection& selection, const Clock& clock = system_clock());

// Checks the stored preview against the request and the logbook as it is
// now, then creates the directory (never an existing one) and writes the
// package. Replies with the stored manifest.
model::Manifest handle_publish_export(store::Store& store, const model::LogViews& log_views, const Uuid& preview,
                                      const std::filesystem::path& directory);

// The group files in name order, then rules.json and manifest.json. The
// first failure stops the writing; what was written stays.
void write_export_package(const model::Manifest& manifest, const rules::RuleSource& rule,
                          const std::map<std::string, std::string>& contents, const std::filesystem::path& directory);

// Writes the bytes under a temporary name beside path, flushes them to disk
// and moves them to path, which must not exist. A failure leaves nothing at
// path and removes the temporary file, so a package never holds half a file
// under a final name.
void write_new_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace korvale::exports
