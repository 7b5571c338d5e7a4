#pragma once
// The one ADIF writer: whole files, and the field and frequency forms the
// confirmation uploads build their own records with.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "model/qso.hpp"

namespace korvale::adif {

// "<NAME:len>value", the length in UTF-8 bytes; nothing for an empty value.
void adif_field(std::string& out, std::string_view name, std::string_view value);

// QSO_DATE and TIME_ON of an RFC 3339 start, "20240501" and "123456";
// empty when the text is too short or the cut would split a character.
std::string adif_qso_date(std::string_view utc);
std::string adif_time_on(std::string_view utc);

// 14,074,000 Hz gives "14.074", 7,000,000 gives "7", 1 gives "0.000001".
std::string adif_freq_mhz(std::uint64_t hz);
// The same text in a caller's buffer, for writers that make no string.
constexpr std::size_t kFreqMhzRoom = 28;
std::string_view adif_freq_mhz(std::uint64_t hz, std::array<char, kFreqMhzRoom>& buffer);

// Which references of one side are written as SIG / SIG_INFO (MY_SIG /
// MY_SIG_INFO for the local side): none, the program of the reference at a
// position of the list, or a program by its upper-case name.
struct SigChoice {
    enum class Kind : std::uint8_t { none, position, name };
    Kind kind = Kind::none;
    std::size_t position = 0;
    std::string name;
    bool operator==(const SigChoice&) const = default;
};
SigChoice adif_references(const model::Qso& qso, model::Side side, std::optional<std::string_view> preferred_program);

// One contact's fields and its "<EOR>" line end.
void write_adif_record(std::string& out, const model::Qso& qso, std::optional<std::string_view> preferred_program);

// The whole file: a line of free text, the header with `created` as
// CREATED_TIMESTAMP ("%Y%m%d %H%M%S" in UTC by every caller), then one
// record per contact. The writer never validates: it writes what the
// contacts hold.
std::string write_adif(std::span<const model::Qso> contacts, std::string_view created,
                       std::optional<std::string_view> preferred_program = std::nullopt);
// What write_adif puts before the records, so that a file can be written in
// pieces where it ends up.
std::string adif_file_head(std::string_view created);

// The CREATED_TIMESTAMP every caller writes: the moment in UTC as
// "%Y%m%d %H%M%S", "20240501 123456".
std::string adif_created_text(UtcTime moment);

}  // namespace korvale::adif
