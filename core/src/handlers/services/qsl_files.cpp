#include "handlers/services/qsl_files.hpp"

#include <cerrno>
#include <map>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "contact_cache/contact_cache.hpp"
#include "handlers/messages.hpp"
#include "handlers/services/qrz_check.hpp"
#include "logbooks/view_queries.hpp"
#include "model/view.hpp"
#include "qsl_file/export.hpp"
#include "qsl_file/receive.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtension = ".qsl";

// Creates the file new and writes it whole; false when something is at the
// path already, which is left as it is. A failed write takes its partial
// file away again.
bool write_new_file(const fs::path& path, std::string_view text, std::string (*cannot_save)()) {
    try {
        return files::write_new_synced(path, text);
    } catch (...) {
        throw Error(cannot_save(), current_error());
    }
}

// The folder's file: under the proposed name, else its stem with "-2",
// "-3" and so on. Creating the file new is the test of whether a name is
// taken, so two exports into one folder never share a file.
fs::path write_into_folder(const fs::path& directory, const std::string& name, std::string_view text) {
    // The name parts hold A-Z, 0-9 and "-" only; this keeps it that way.
    if (!files::is_safe_component(name)) throw Error(messages::qsl_folder_file_not_saved(), Error("unsafe file name"));
    std::string stem = name;
    while (stem.ends_with(kExtension)) stem.resize(stem.size() - kExtension.size());
    fs::path path = directory / name;
    for (unsigned n = 2; !write_new_file(path, text, &messages::qsl_folder_file_not_saved); ++n)
        path = directory / fmt::format("{}-{}{}", stem, n, kExtension);
    return path;
}

}  // namespace

std::string handle_qsl_file_name(session::Session& session, const requests::QslFileName& request) {
    store::Store store = session::open_joined_store(session);
    return qsl_file::qsl_file_name(store, request.ids);
}

std::string handle_export_qsl(session::Session& session, const requests::ExportQsl& request, const Clock& clock) {
    // A name that is only ".qsl" has no extension.
    if (request.path.extension() != kExtension) throw Error(messages::qsl_extension_required());
    refuse_in_listener_logbook(session);
    std::string text;
    {
        store::Store store = session::open_joined_store(session);
        text = qsl_file::build_qsl_file(store, request.ids, clock);
    }
    if (!write_new_file(request.path, text, &messages::qsl_file_not_saved))
        throw Error(messages::qsl_file_not_saved(), os_error(EEXIST));
    return request.path.string();
}

QslFolderReply handle_export_qsl_folder(session::Session& session, const requests::ExportQslFolder& request,
                                        const Clock& clock) {
    refuse_in_listener_logbook(session);
    store::Store store = session::open_joined_store(session);
    std::map<std::string, std::vector<Uuid>> by_correspondent;
    for (const Uuid& id : request.ids) {
        const model::QsoView view = logbooks::load_qso_with_confirmations(store, id);
        const model::Qso* qso = model::current_qso(view);
        if (!qso) throw Error(messages::qsl_contact_gone());
        by_correspondent[text::to_upper(qso->call)].push_back(id);
    }
    QslFolderReply reply;
    for (const auto& [call, ids] : by_correspondent) {
        const std::string text = qsl_file::build_qsl_file(store, ids, clock);
        const std::string name = qsl_file::qsl_file_name(store, ids);
        reply.files.push_back(write_into_folder(request.directory, name, text).string());
    }
    return reply;
}

claim::QslPreview handle_preview_qsl(session::Session& session, const requests::PreviewQsl& request) {
    store::Store store = session::open_joined_store(session);
    return qsl_file::preview_qsl_file(
        store, request.text, contact_cache::cached_log_views(session.slot<contact_cache::ContactCacheSlot>(), store));
}

std::vector<Uuid> handle_accept_qsl(session::Session& session, const requests::AcceptQsl& request, const Clock& clock) {
    refuse_in_listener_logbook(session);
    std::vector<qsl_file::Selection> selected;
    selected.reserve(request.selected.size());
    for (const requests::QslSelection& s : request.selected) selected.push_back({s.digest, s.qso, s.expected_heads});
    store::Store store = session::open_joined_store(session);
    return qsl_file::accept_qsl_file(
        store, request.text, selected, request.recognize,
        contact_cache::cached_log_views(session.slot<contact_cache::ContactCacheSlot>(), store), clock);
}

}  // namespace korvale::handlers
