#pragma once
// Export packages: the preview prepared by a recipe, and its publication
// into a new directory, each with its own store handle.
#include "base/time.hpp"
#include "model/export_manifest.hpp"
#include "requests/request.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

model::Manifest prepare_export(session::Session& session, const requests::PrepareExport& request,
                               const Clock& clock = system_clock());
model::Manifest publish_export(session::Session& session, const requests::PublishExport& request);

}  // namespace korvale::handlers
