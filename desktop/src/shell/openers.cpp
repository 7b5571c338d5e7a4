/*
 * Turns what is to be opened into a link target and gives it to the desktop's handler. The target
 * builders only return text; a handler starts once open_with_system or open_folder_with_system has
 * checked a target and passed it to a Launcher, whose system version spawns xdg-open and leaves a
 * background thread to collect the child. Invitations are checked by decoding them into the JSON
 * records of the unnamed namespace, whose validators hold the rules a field's type cannot express.
 */
#include "shell/openers.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <expected>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "json/json.hpp"

extern char** environ;

namespace korvale::shell {

namespace {

constexpr Message kNotInvitation{"To nie jest zaproszenie korvalea.", "This is not a korvale invitation."};
constexpr Message kRefusedTarget{"Tego adresu nie można otworzyć.", "This address cannot be opened."};
constexpr Message kInviteSubject{"korvale — zaproszenie do dziennika {}", "korvale — invitation to the log {}"};
constexpr Message kInviteBody{
    "W korvalu wybierz Dołączam ten komputer → Przez Internet, wklej to zaproszenie i wpisz kod, który podam Ci osobno:",
    "In korvale choose Join this computer → Over the internet, paste this invitation and enter the code I will give you separately:"};

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Control characters (U+0000-001F, U+007F-009F) removed, then at most
// `limit` characters kept.
std::string without_controls(std::string_view s, std::size_t limit) {
    std::string out;
    std::size_t pos = 0;
    std::size_t kept = 0;
    while (pos < s.size() && kept < limit) {
        char32_t c = text::next_code_point(s, pos);
        // A skipped character does not count towards the limit: "a", a line feed and "b" with a
        // limit of 2 give "ab".
        if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) continue;
        text::append_utf8(out, c);
        ++kept;
    }
    return out;
}

// The endpoint address a route address carries. Members these records do
// not name are skipped, so a newer endpoint's additions still pass.
struct CustomAddress {
    std::uint64_t id = 0;
    std::vector<std::uint8_t> data;
};
constexpr auto json_record(json::type_t<CustomAddress>) {
    return json::record<CustomAddress>("CustomAddress", json::field("id", &CustomAddress::id),
                                       json::field("data", &CustomAddress::data))
        .skipping_unknown();
}

// Exactly one of {"Relay": url}, {"Ip": socket address}, {"Custom": {..}}.
struct TransportAddress {
    std::optional<std::string> relay;
    std::optional<std::string> ip;
    std::optional<CustomAddress> custom;
};
std::expected<void, std::string> one_kind(TransportAddress& a) {
    // The flags add up as integers, so an object with none of the three gives 0 and one with two
    // kinds gives 2; both are refused.
    if (a.relay.has_value() + a.ip.has_value() + a.custom.has_value() != 1)
        return std::unexpected("a transport address names exactly one kind");
    return {};
}
constexpr auto json_record(json::type_t<TransportAddress>) {
    return json::record<TransportAddress>("TransportAddress", json::optional("Relay", &TransportAddress::relay),
                                          json::optional("Ip", &TransportAddress::ip),
                                          json::optional("Custom", &TransportAddress::custom))
        .validated(&one_kind);
}

struct EndpointAddress {
    std::string id;  // the endpoint's public key, 32 bytes in hex
    std::vector<TransportAddress> addrs;
};
std::expected<void, std::string> key_id(EndpointAddress& a) {
    // 32 bytes are 64 hex digits. The decoded key is dropped, since only its form matters here.
    if (!hex_decode_exact(a.id, 32)) return std::unexpected("the endpoint id is not a 32-byte key in hex");
    return {};
}
constexpr auto json_record(json::type_t<EndpointAddress>) {
    return json::record<EndpointAddress>("EndpointAddress", json::field("id", &EndpointAddress::id),
                                         json::field("addrs", &EndpointAddress::addrs))
        .skipping_unknown()
        .validated(&key_id);
}

}  // namespace

const Sites& Sites::built_in() {
    static const Sites sites{
        "https://" KORVALE_SITE_HOST, "https://" KORVALE_OSM_HOST, KORVALE_SUPPORT_PAGE,
        KORVALE_SUPPORT_MAIL,         "https://" KORVALE_QRZ_HOST, "https://" KORVALE_HAMQTH_HOST,
    };
    return sites;
}

void SystemLauncher::open(const std::string& target) {
    const char* argv[] = {"xdg-open", target.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    // posix_spawnp returns the error number itself instead of setting errno, so the text comes
    // from rc.
    if (rc != 0) throw Error(fmt::format("xdg-open: {}", std::strerror(rc)));
    // The handler's outcome is not reported; reap it so it leaves no zombie.
    // Some handlers wait for the program they open: when this process ends
    // first, the reaper lets go and the system reaps the handler.
    spawn_joined_at_exit("korvale-reap", [pid] {
        int status = 0;
        while (!process_ending()) {
            // WNOHANG makes this a poll: 0 means the handler still runs, and the loop sleeps 100
            // ms before it looks again. A blocking wait would not notice process_ending and would
            // hold up the exit, where this thread is joined.
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
}

void open_with_system(Launcher& launcher, const std::string& target) {
    if (!(starts_with(target, "https://") || starts_with(target, "http://") || starts_with(target, "mailto:"))) {
        throw Error(tr(kRefusedTarget));
    }
    launcher.open(target);
}

void open_folder_with_system(Launcher& launcher, const std::filesystem::path& folder) {
    std::error_code ec;
    // With the error code argument is_directory returns false on a failure instead of throwing, so
    // a missing or unreadable path ends in the same refusal. A path has no scheme, so this
    // function calls the launcher itself rather than going through open_with_system.
    if (!folder.is_absolute() || !std::filesystem::is_directory(folder, ec)) throw Error(tr(kRefusedTarget));
    launcher.open(folder.native());
}

std::string percent_encode_component(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Works on bytes, not characters: a space becomes %20 and the two UTF-8 bytes of "ż" become
    // %C5%BC. The unsigned type keeps bytes above 0x7F from turning negative before they are
    // formatted as two hex digits.
    for (unsigned char c : s) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

bool is_valid_route_address(std::string_view s) {
    constexpr std::string_view prefix = "p2p:";
    if (!starts_with(s, prefix)) return false;
    auto bytes = base64url_decode_nopad(s.substr(prefix.size()));
    if (!bytes) return false;
    // The parsed address is thrown away; parsing serves only to run the record's checks, and a
    // korvale Error from it means "not valid". Other exceptions, such as a failed allocation,
    // still reach the caller.
    try {
        (void)json::from_bytes<EndpointAddress>(*bytes);
        return true;
    } catch (const Error&) {
        return false;
    }
}

std::string site_target(const Sites& sites, bool english) { return sites.product + (english ? "/en.html" : "/"); }

std::string download_target(const Sites& sites, bool english) {
    return sites.product + (english ? "/en.html#download" : "/#pobierz");
}

// The subject is written already percent-encoded, so a change to it must keep that form.
std::string mail_target(const Sites& sites) { return "mailto:" + sites.support_mail + "?subject=korvale%200.48.1"; }

std::string invite_mail_target(std::string_view invitation, std::string_view logbook_name, bool english) {
    // White space around a pasted invitation is accepted, and the trimmed text is what goes into
    // the mail.
    std::string_view trimmed = text::trim(invitation);
    if (!is_valid_route_address(trimmed)) throw Error(std::string(english ? kNotInvitation.en : kNotInvitation.pl));
    // The format is picked at run time, so the compiler does not check it: a translation with a
    // second {} would throw here. The name loses its control characters and is cut to 64
    // characters, which keeps the subject on one line.
    std::string subject =
        fmt::format(fmt::runtime(english ? kInviteSubject.en : kInviteSubject.pl), without_controls(logbook_name, 64));
    std::string body = fmt::format("{}\n\n{}\n", english ? kInviteBody.en : kInviteBody.pl, trimmed);
    // Subject and body are encoded separately, so an "&" or a line feed inside them cannot end a
    // field of the link. The recipient is left empty for the user to fill in.
    return fmt::format("mailto:?subject={}&body={}", percent_encode_component(subject), percent_encode_component(body));
}

std::optional<std::string> lookup_profile_url(const Sites& sites, std::string_view provider, std::string_view call) {
    std::string_view trimmed = text::trim(call);
    // The limit of 20 applies to the trimmed text. The characters allowed below need no
    // percent-encoding in a URL path, so the call is appended as it is.
    if (trimmed.empty() || trimmed.size() > 20) return std::nullopt;
    for (char c : trimmed) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
        if (!ok) return std::nullopt;
    }
    std::string upper = text::ascii_upper(trimmed);
    // For example " a1/p " gives a path ending in "/db/A1/P". The slash stays a path separator,
    // and an unknown provider gets no link.
    if (provider == kProviderQrz) return sites.qrz + "/db/" + upper;
    if (provider == kProviderHamqth) return sites.hamqth + "/" + upper;
    return std::nullopt;
}

}  // namespace korvale::shell
