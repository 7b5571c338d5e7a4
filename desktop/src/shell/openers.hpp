#pragma once
// Links, mails and profile pages handed to the system's link handler. The
// page never opens anything itself: the back end builds every target, and
// only web and mail targets ever reach the handler.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvale::shell {

// Sites are settings of the build (see desktop/CMakeLists.txt).
struct Sites {
    std::string product;  // "https://host", no trailing slash
    std::string osm;
    std::string support_page;
    std::string support_mail;
    std::string qrz;
    std::string hamqth;
    static const Sites& built_in();
};

// The provider labels that callsign profiles carry.
inline constexpr std::string_view kProviderQrz = "qrz.com";
inline constexpr std::string_view kProviderHamqth = "hamqth.com";

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the handler and returns without waiting; throws korvale::Error
    // when the program cannot be started.
    virtual void open(const std::string& target) = 0;
};

// xdg-open with the target as its only argument; never a shell.
class SystemLauncher final : public Launcher {
public:
    void open(const std::string& target) override;
};

// Refuses anything but http, https and mailto, then launches.
void open_with_system(Launcher& launcher, const std::string& target);
// Opens a folder in the file manager: only an absolute path that names a
// folder now ("This address cannot be opened." otherwise).
void open_folder_with_system(Launcher& launcher, const std::filesystem::path& folder);

std::string percent_encode_component(std::string_view text);

// Whether the text is a peer-to-peer route address ("p2p:" + base64url of
// the endpoint address JSON).
bool is_valid_route_address(std::string_view text);

std::string site_target(const Sites& sites, bool english);
std::string download_target(const Sites& sites, bool english);
std::string mail_target(const Sites& sites);
// Throws korvale::Error "This is not a korvale invitation." (by language).
std::string invite_mail_target(std::string_view invitation, std::string_view logbook_name, bool english);
std::optional<std::string> lookup_profile_url(const Sites& sites, std::string_view provider, std::string_view call);

}  // namespace korvale::shell
