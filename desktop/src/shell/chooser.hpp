#pragma once
// What a person chooses in a file or folder dialog, and who asks them: the
// window shows the system's chooser; the loopback host stands a queue of
// answers where the person would be, which the browser tests fill.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace korvale::shell {

enum class ChooserAction { open_file, open_folder, save_file };
constexpr auto json_enum(json::type_t<ChooserAction>) {
    return json::enumeration<ChooserAction>({{ChooserAction::open_file, "open_file"},
                                             {ChooserAction::open_folder, "open_folder"},
                                             {ChooserAction::save_file, "save_file"}});
}

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;  // without the dot, matched as written
    bool operator==(const FileFilter&) const = default;
};
constexpr auto json_record(json::type_t<FileFilter>) {
    return json::record<FileFilter>("FileFilter", json::field("name", &FileFilter::name),
                                    json::field("extensions", &FileFilter::extensions));
}

// One dialog. Nothing is set unless the command sets it: no title, name or
// starting folder means the system's own.
struct ChooserRequest {
    ChooserAction action = ChooserAction::open_file;
    std::optional<std::string> title;
    std::vector<FileFilter> filters;
    std::optional<std::string> proposed_name;  // save dialogs only
    std::optional<std::string> start_folder;
    bool operator==(const ChooserRequest&) const = default;
};
constexpr auto json_record(json::type_t<ChooserRequest>) {
    return json::record<ChooserRequest>("ChooserRequest", json::field("action", &ChooserRequest::action),
                                        json::optional("title", &ChooserRequest::title),
                                        json::field("filters", &ChooserRequest::filters),
                                        json::optional("proposed_name", &ChooserRequest::proposed_name),
                                        json::optional("start_folder", &ChooserRequest::start_folder));
}

// What the dialog gave: nothing (cancelled), a path, or a URL (a portal may
// answer `file:` URLs).
struct ChooserAnswer {
    enum class Kind { cancelled, path, url };
    Kind kind = Kind::cancelled;
    std::string text;  // the path's bytes as the system gave them, or the URL

    static ChooserAnswer cancelled() { return {}; }
    static ChooserAnswer path(std::string p) { return {Kind::path, std::move(p)}; }
    static ChooserAnswer url(std::string u) { return {Kind::url, std::move(u)}; }
};

// Shows one dialog and waits until it closes; called from pool threads,
// several at once. Throws Error when no dialog can be shown.
class Chooser {
public:
    virtual ~Chooser() = default;
    virtual ChooserAnswer choose(const ChooserRequest& request) = 0;
};

// A path from the dialog's answer: a path as given; a `file` URL whose host
// is empty or "localhost", percent-decoded (RFC 8089). Anything else (a
// relative path, another host, another scheme, an encoded NUL) gives none.
// Table: desktop/tests/dialog_commands_test.cpp.
std::optional<std::filesystem::path> chosen_path(const ChooserAnswer& answer);

// The stand-in for the person: answers each dialog with the next queued
// answer, in order, and keeps the dialogs it was shown. A dialog with no
// answer queued fails with kNothingQueued.
class ScriptedChooser final : public Chooser {
public:
    void queue(ChooserAnswer answer);
    ChooserAnswer choose(const ChooserRequest& request) override;

    std::vector<ChooserRequest> shown() const;
    std::size_t queued() const;

private:
    mutable std::mutex mutex_;
    std::deque<ChooserAnswer> answers_;
    std::vector<ChooserRequest> shown_;
};

inline constexpr std::string_view kNothingQueued =
    "no answer is queued for this dialog: queue one first (POST /{secret}/test/choose)";

}  // namespace korvale::shell
