/*
 * Turns a dialog's answer into a local path or nothing, and plays back queued answers in place of
 * a real dialog. chosen_path puts plain paths through an absolute-path check and URLs through
 * path_of_file_url, which ends in percent_decoded. ScriptedChooser keeps its answers and its
 * record of dialogs under one mutex; an answer has to be queued before the dialog that takes it.
 */
#include "shell/chooser.hpp"

#include <algorithm>

#include "base/error.hpp"

namespace korvale::shell {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Changes only A to Z, whatever the locale, so the bytes of UTF-8 text pass through as they are.
std::string ascii_lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

std::optional<std::string> percent_decoded(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out.push_back(s[i]);
            continue;
        }
        // Both digits must lie inside the text: in "a%4" i is 1, and 1 + 2 reaches the size 3, so
        // the whole text is refused.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const char c = static_cast<char>(hi * 16 + lo);
        // No path holds a NUL.
        if (c == '\0') return std::nullopt;
        out.push_back(c);
        // Steps over the two digits, so decoded text is not decoded again: "%2541" gives "%41",
        // not "A".
        i += 2;
    }
    return out;
}

std::optional<std::filesystem::path> path_of_file_url(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || ascii_lower(url.substr(0, colon)) != "file") return std::nullopt;
    std::string_view rest = url.substr(colon + 1);
    // Query and fragment say nothing about the file.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        const std::string_view host = rest.substr(0, slash);
        // Another host names a share on the network, which has no local path
        // here.
        if (!host.empty() && ascii_lower(host) != "localhost") return std::nullopt;
        if (slash == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return std::nullopt;
    // Decoding waits until the URL is split, so an encoded "?", "#" or "/" can't be taken for a
    // separator.
    auto decoded = percent_decoded(rest);
    if (!decoded) return std::nullopt;
    return std::filesystem::path(std::move(*decoded));
}

}  // namespace

std::optional<std::filesystem::path> chosen_path(const ChooserAnswer& answer) {
    switch (answer.kind) {
        case ChooserAnswer::Kind::cancelled: return std::nullopt;
        case ChooserAnswer::Kind::path: {
            if (answer.text.find('\0') != std::string::npos) return std::nullopt;
            std::filesystem::path p(answer.text);
            if (!p.is_absolute()) return std::nullopt;
            return p;
        }
        case ChooserAnswer::Kind::url: return path_of_file_url(answer.text);
    }
    return std::nullopt;
}

void ScriptedChooser::queue(ChooserAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
}

ChooserAnswer ScriptedChooser::choose(const ChooserRequest& request) {
    std::lock_guard lock(mutex_);
    // Recorded before the queue is checked, so shown() also lists a dialog that failed for want of
    // an answer.
    shown_.push_back(request);
    if (answers_.empty()) throw Error(std::string(kNothingQueued));
    ChooserAnswer next = std::move(answers_.front());
    answers_.pop_front();
    return next;
}

std::vector<ChooserRequest> ScriptedChooser::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::size_t ScriptedChooser::queued() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

}  // namespace korvale::shell
