/*
 * Answers questions about amateur bands and modes from the constant tables of the header. Band
 * names are compared without regard to ASCII case, either through a normalised key or in place,
 * and the position, VHF and sideband answers rest on the lookup in band_named. The mode functions
 * add the allowed submodes, the fallback to a sideband and the coarse mode group. Nothing here
 * keeps state.
 */
#include "model/bands.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace korvale::model {

namespace {

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

// The result views either name or scratch, so both must outlive it, and the next call with the
// same scratch may overwrite an earlier key.
std::string_view band_key(std::string_view name, std::string& scratch) {
    const std::string_view trimmed = text::trim(name);
    if (std::none_of(trimmed.begin(), trimmed.end(), is_ascii_upper)) return trimmed;
    scratch.resize(trimmed.size());
    text::copy_ascii_case(trimmed, text::AsciiCase::lower, scratch.data());
    return scratch;
}

std::string band_key(std::string_view name) {
    std::string scratch;
    // Copied into a string of its own before the local scratch goes away.
    return std::string(band_key(name, scratch));
}

char* copy_band_key(std::string_view name, char* out) noexcept {
    return text::copy_ascii_case(text::trim(name), text::AsciiCase::lower, out);
}

bool same_band(std::string_view a, std::string_view b) noexcept {
    return text::ascii_iequals(text::trim(a), text::trim(b));
}

bool lists_band(std::span<const std::string> bands, std::string_view band) noexcept {
    const std::string_view wanted = text::trim(band);
    return std::any_of(bands.begin(), bands.end(),
                       [&](const std::string& b) { return text::ascii_iequals(text::trim(b), wanted); });
}

// The name is not trimmed here, so " 20m" finds nothing; callers with raw input trim first.
const Band* band_named(std::string_view name) noexcept {
    for (const Band& band : BandTable)
        if (text::ascii_iequals(band.name, name)) return &band;
    return nullptr;
}

std::size_t band_position(std::string_view name) noexcept {
    const Band* band = band_named(name);
    // The distance from the first row is the index: "20m" gives 8, an unknown name gives 33.
    return band ? static_cast<std::size_t>(band - BandTable.data()) : BandTable.size();
}

bool band_position_less(std::string_view a, std::string_view b) noexcept { return band_position(a) < band_position(b); }

bool band_position_then_text_less(std::string_view a, std::string_view b) noexcept {
    const std::size_t pa = band_position(a), pb = band_position(b);
    // Two spellings of one band share a position, so the bytes decide: "20M" sorts before "20m".
    return pa != pb ? pa < pb : a < b;
}

bool is_vhf_band(std::string_view name) noexcept {
    const Band* band = band_named(name);
    return band != nullptr && band->low_hz >= 50'000'000;
}

std::optional<std::string_view> band_for_frequency(std::uint64_t hz) noexcept {
    // Both edges count, so neighbouring rows must not share one: 54,000,000 Hz is 6m and
    // 54,000,001 Hz is 5m.
    for (const Band& band : BandTable)
        if (band.low_hz <= hz && hz <= band.high_hz) return band.name;
    return std::nullopt;
}

std::string_view default_sideband(std::string_view mode, std::string_view band) {
    if (!text::ascii_iequals(text::trim(mode), "SSB")) return {};
    const std::string_view wanted = text::trim(band);
    const Band* row = band_named(wanted);
    if (row == nullptr) return {};
    // 60m is channelised and worked on USB everywhere, unlike its neighbours.
    if (row->high_hz > 9'999'999 || row->name == "60m") return "USB";
    // Bands ending below 10 MHz, 60m aside: 40m gives LSB, 30m gives USB.
    return "LSB";
}

std::span<const std::string_view> submodes_of(std::string_view mode) {
    const std::string upper = text::to_upper(mode);
    for (const SubmodeRow& row : SubmodeTable)
        if (row.mode == upper) return row.submodes;
    return {};
}

// For SSB on 40m, " usb " gives "USB" while "PSK31" falls back to "LSB". A mode other than SSB has
// no sideband, so its disallowed submode gives an empty string.
std::string check_mode_submode(std::string_view mode, std::string_view band, std::string_view submode) {
    const std::string wanted = text::ascii_upper(text::trim(submode));
    const auto allowed = submodes_of(mode);
    if (std::find(allowed.begin(), allowed.end(), wanted) != allowed.end()) return wanted;
    return std::string(default_sideband(mode, band));
}

std::string_view mode_group_of(std::string_view mode) {
    static constexpr std::array<std::string_view, 13> kPhone{
        "AM", "FM", "DV", "SSB", "USB", "LSB", "DMR", "M17", "C4FM", "PHONE", "DSTAR", "FREEDV", "DIGITALVOICE"};
    static constexpr std::array<std::string_view, 4> kImage{"ATV", "FAX", "SSTV", "IMAGE"};
    // Asked for every contact of a busy station: compared in place, not upper-cased into a copy.
    const std::string_view m = text::trim(mode);
    if (m.empty()) return {};
    const auto is = [&](std::string_view name) { return text::ascii_iequals(m, name); };
    if (is("CW")) return "CW";
    if (std::any_of(kPhone.begin(), kPhone.end(), is)) return "PHONE";
    if (std::any_of(kImage.begin(), kImage.end(), is)) return "IMAGE";
    // Every name not listed above lands here, unknown ones included: "FT8" is DATA.
    return "DATA";
}

}  // namespace korvale::model
