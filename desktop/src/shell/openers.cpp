#include "shell/openers.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/threads.hpp"
#include "base/text.hpp"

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
        if (c <= 0x1f || (c >= 0x7f && c <= 0x9f)) continue;
        text::append_utf8(out, c);
        ++kept;
    }
    return out;
}

bool valid_transport_address(const nlohmann::json& a) {
    if (!a.is_object() || a.size() != 1) return false;
    auto entry = a.begin();
    const std::string& kind = entry.key();
    const nlohmann::json& v = entry.value();
    if (kind == "Relay" || kind == "Ip") return v.is_string();
    if (kind != "Custom" || !v.is_object()) return false;
    auto id = v.find("id");
    auto data = v.find("data");
    if (id == v.end() || !id->is_number_unsigned() || data == v.end() || !data->is_array()) return false;
    for (const auto& b : *data) {
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return false;
    }
    return true;
}

}  // namespace

const Sites& Sites::built_in() {
    static const Sites sites{
        "https://" KORVALE_SITE_HOST,
        "https://" KORVALE_OSM_HOST,
        KORVALE_SUPPORT_PAGE,
        KORVALE_SUPPORT_MAIL,
        "https://" KORVALE_QRZ_HOST,
        "https://" KORVALE_HAMQTH_HOST,
    };
    return sites;
}

void SystemLauncher::open(const std::string& target) {
    const char* argv[] = {"xdg-open", target.c_str(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (rc != 0) throw Error(fmt::format("xdg-open: {}", std::strerror(rc)));
    // The handler's outcome is not reported; reap it so it leaves no zombie.
    std::thread([pid] {
        set_current_thread_name("korvale-reap");
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
}

void open_with_system(Launcher& launcher, const std::string& target) {
    if (!(starts_with(target, "https://") || starts_with(target, "http://") || starts_with(target, "mailto:"))) {
        throw Error(tr(kRefusedTarget));
    }
    launcher.open(target);
}

std::string percent_encode_component(std::string_view s) {
    std::string out;
    out.reserve(s.size());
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
    auto doc = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!doc.is_object()) return false;
    auto id = doc.find("id");
    auto addrs = doc.find("addrs");
    if (id == doc.end() || !id->is_string() || addrs == doc.end() || !addrs->is_array()) return false;
    if (!hex_decode_exact(id->get<std::string>(), 32)) return false;
    for (const auto& a : *addrs) {
        if (!valid_transport_address(a)) return false;
    }
    return true;
}

std::string site_target(const Sites& sites, bool english) { return sites.product + (english ? "/en.html" : "/"); }

std::string download_target(const Sites& sites, bool english) {
    return sites.product + (english ? "/en.html#download" : "/#pobierz");
}

std::string mail_target(const Sites& sites) { return "mailto:" + sites.support_mail + "?subject=korvale%200.48.1"; }

std::string invite_mail_target(std::string_view invitation, std::string_view logbook_name, bool english) {
    std::string_view trimmed = text::trim(invitation);
    if (!is_valid_route_address(trimmed)) throw Error(std::string(english ? kNotInvitation.en : kNotInvitation.pl));
    std::string subject = fmt::format(fmt::runtime(english ? kInviteSubject.en : kInviteSubject.pl), without_controls(logbook_name, 64));
    std::string body = fmt::format("{}\n\n{}\n", english ? kInviteBody.en : kInviteBody.pl, trimmed);
    return fmt::format("mailto:?subject={}&body={}", percent_encode_component(subject), percent_encode_component(body));
}

std::optional<std::string> lookup_profile_url(const Sites& sites, std::string_view provider, std::string_view call) {
    std::string_view trimmed = text::trim(call);
    if (trimmed.empty() || trimmed.size() > 20) return std::nullopt;
    for (char c : trimmed) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/';
        if (!ok) return std::nullopt;
    }
    std::string upper = text::ascii_upper(trimmed);
    if (provider == kProviderQrz) return sites.qrz + "/db/" + upper;
    if (provider == kProviderHamqth) return sites.hamqth + "/" + upper;
    return std::nullopt;
}

}  // namespace korvale::shell
