#pragma once
// The band plan with ADIF band names, SSB sidebands, submodes and mode groups.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvale::model {

// One row of the band plan; both edges belong to the band.
struct Band {
    std::string_view name;
    std::uint64_t low_hz;
    std::uint64_t high_hz;
};

inline constexpr std::array<Band, 33> BandTable{{
    {"2190m", 135'700, 137'800},
    {"630m", 472'000, 479'000},
    {"560m", 501'000, 504'000},
    {"160m", 1'800'000, 2'000'000},
    {"80m", 3'500'000, 4'000'000},
    {"60m", 5'060'000, 5'450'000},
    {"40m", 7'000'000, 7'300'000},
    {"30m", 10'100'000, 10'150'000},
    {"20m", 14'000'000, 14'350'000},
    {"17m", 18'068'000, 18'168'000},
    {"15m", 21'000'000, 21'450'000},
    {"12m", 24'890'000, 24'990'000},
    {"10m", 28'000'000, 29'700'000},
    {"8m", 40'000'000, 45'000'000},
    {"6m", 50'000'000, 54'000'000},
    {"5m", 54'000'001, 69'900'000},
    {"4m", 70'000'000, 71'000'000},
    {"2m", 144'000'000, 148'000'000},
    {"1.25m", 222'000'000, 225'000'000},
    {"70cm", 420'000'000, 450'000'000},
    {"33cm", 902'000'000, 928'000'000},
    {"23cm", 1'240'000'000, 1'300'000'000},
    {"13cm", 2'300'000'000, 2'450'000'000},
    {"9cm", 3'300'000'000, 3'500'000'000},
    {"6cm", 5'650'000'000, 5'925'000'000},
    {"3cm", 10'000'000'000, 10'500'000'000},
    {"1.25cm", 24'000'000'000, 24'250'000'000},
    {"6mm", 47'000'000'000, 47'200'000'000},
    {"4mm", 75'500'000'000, 81'000'000'000},
    {"2.5mm", 119'980'000'000, 123'000'000'000},
    {"2mm", 134'000'000'000, 149'000'000'000},
    {"1mm", 241'000'000'000, 250'000'000'000},
    {"submm", 300'000'000'000, 7'500'000'000'000},
}};

struct SubmodeRow {
    std::string_view mode;
    std::span<const std::string_view> submodes;
};

namespace detail {
inline constexpr std::array<std::string_view, 2> kSsb{"USB", "LSB"};
inline constexpr std::array<std::string_view, 5> kPsk{"PSK31", "PSK63", "PSK125", "QPSK31", "QPSK63"};
inline constexpr std::array<std::string_view, 5> kMfsk{"FT4", "FST4", "JS8", "Q65", "FSQCALL"};
inline constexpr std::array<std::string_view, 1> kRtty{"ASCI"};
inline constexpr std::array<std::string_view, 4> kOlivia{"OLIVIA 4/125", "OLIVIA 8/250", "OLIVIA 16/500",
                                                         "OLIVIA 32/1000"};
inline constexpr std::array<std::string_view, 5> kDigitalVoice{"C4FM", "DMR", "DSTAR", "FREEDV", "M17"};
}  // namespace detail

inline constexpr std::array<SubmodeRow, 6> SubmodeTable{{
    {"SSB", detail::kSsb},
    {"PSK", detail::kPsk},
    {"MFSK", detail::kMfsk},
    {"RTTY", detail::kRtty},
    {"OLIVIA", detail::kOlivia},
    {"DIGITALVOICE", detail::kDigitalVoice},
}};

// Band names are not case-sensitive: "20M" is the band 20m. Contacts and
// rule packs keep a band as it was written; every comparison, count and
// grouping of bands goes through these, so that each treats a band
// alike however it is written. The key is the name trimmed and in ASCII
// lower case, the form of the table's names; it views `name` itself when
// that is in this form already (as nearly every stored band is), and is
// written into `scratch` otherwise, so a walk over many contacts allocates
// nothing for it.
std::string_view band_key(std::string_view name, std::string& scratch);
std::string band_key(std::string_view name);
// The key written from `out` on, for keys made straight into a buffer with
// room for name.size() bytes; answers the end of what it wrote.
char* copy_band_key(std::string_view name, char* out) noexcept;
bool same_band(std::string_view a, std::string_view b) noexcept;
// Whether the list holds the band, however either is written.
bool lists_band(std::span<const std::string> bands, std::string_view band) noexcept;

// The row of the band table with this name, ignoring ASCII case; none when
// the table has no such band.
const Band* band_named(std::string_view name) noexcept;
// The position of the named band's row; names the table does not hold all
// get BandTable.size(), after every band.
std::size_t band_position(std::string_view name) noexcept;
// Band names by their position; names of equal position compare equal.
bool band_position_less(std::string_view a, std::string_view b) noexcept;
// The same, equal positions then in byte order.
bool band_position_then_text_less(std::string_view a, std::string_view b) noexcept;
// 6 m and every band above it: a table band whose lower edge is at least
// 50 MHz.
bool is_vhf_band(std::string_view name) noexcept;

// The band whose edges enclose the frequency; none in the gaps between rows.
std::optional<std::string_view> band_for_frequency(std::uint64_t hz) noexcept;
// "USB", "LSB" or "" for SSB on a band of the table; "" for every other mode.
std::string_view default_sideband(std::string_view mode, std::string_view band);
// The mode is upper-cased (Unicode) but not trimmed.
std::span<const std::string_view> submodes_of(std::string_view mode);
// The submode a contact typed with these values carries; a submode the mode
// does not allow falls back to the band's sideband, or nothing.
std::string check_mode_submode(std::string_view mode, std::string_view band, std::string_view submode);
// "CW", "PHONE", "DATA", "IMAGE", or "" for an empty mode; never "OTHER".
std::string_view mode_group_of(std::string_view mode);

}  // namespace korvale::model
