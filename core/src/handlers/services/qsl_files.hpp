#pragma once
// QSL files between two operators: the proposed name, writing one file to
// the path the save dialog chose or one file per correspondent into the
// chosen folder, and previewing and accepting a received file. Files are
// created new, never over something already there; the folder's file names
// are built from callsigns reduced to A-Z, 0-9 and "-", so they stay one
// component inside the folder.
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "claim/records.hpp"
#include "json/json.hpp"
#include "requests/services.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// The paths written by export_qsl_folder, in the order written.
struct QslFolderReply {
    std::vector<std::string> files;
    bool operator==(const QslFolderReply&) const = default;
};
constexpr auto json_record(json::type_t<QslFolderReply>) {
    return json::record<QslFolderReply>("QslFolderReply", json::field("files", &QslFolderReply::files));
}

std::string handle_qsl_file_name(session::Session& session, const requests::QslFileName& request);
// The path's extension is checked before the store is opened; the claims
// the file carries stay stored when the file cannot be written.
std::string handle_export_qsl(session::Session& session, const requests::ExportQsl& request,
                              const Clock& clock = system_clock());
// One file per correspondent (upper-cased call, in byte order) under the
// proposed name, "-2", "-3" and so on before ".qsl" when it is taken. Every
// contact is checked before the first file is written.
QslFolderReply handle_export_qsl_folder(session::Session& session, const requests::ExportQslFolder& request,
                                        const Clock& clock = system_clock());

// Writes nothing. Both pair the file's claims with the contacts of the
// session's cache, the accept with the cache brought up to date inside its
// transaction.
claim::QslPreview handle_preview_qsl(session::Session& session, const requests::PreviewQsl& request);
// The chosen contacts' ids, in the order chosen. Accepting issues the
// logbook's own claims, so a listener's logbook accepts no file.
std::vector<Uuid> handle_accept_qsl(session::Session& session, const requests::AcceptQsl& request,
                                    const Clock& clock = system_clock());

}  // namespace korvale::handlers
