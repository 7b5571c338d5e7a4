#pragma once
// The contact record, its activity references, and the two passes every
// contact goes through before it is stored, signed or exchanged.
#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/flat_map.hpp"
#include "base/time.hpp"
#include "model/field_name.hpp"
#include "model/locator.hpp"

namespace korvale::model {

enum class Side : std::uint8_t { local, remote };

struct Reference {
    std::string program;
    std::string code;
    Side side = Side::remote;
    bool operator==(const Reference&) const = default;
};

// Canonical order of references: program, then code (bytewise), then side
// with remote first.
bool reference_less(const Reference& a, const Reference& b) noexcept;

// A contact's extra ADIF fields by name, ordered bytewise. Every stored
// contact carries one, so it is kept in one allocation, its names shared.
using ExtraFields = FlatMap<FieldName, std::string>;

struct Qso {
    std::string station_callsign;
    std::string call;
    std::string operator_;  // "operator" on the wire
    std::string start_utc;
    std::optional<std::string> end_utc;
    std::string band;
    std::string mode;
    std::string submode;
    std::optional<std::uint64_t> frequency_hz;
    std::string rst_sent;
    std::string rst_rcvd;
    std::string gridsquare;
    std::string my_gridsquare;
    std::vector<Reference> references;
    std::string comment;
    ExtraFields fields;
    bool operator==(const Qso&) const = default;
};

// Moves the island fields IOTA / MY_IOTA into references and sorts the
// references into their canonical order.
void normalize_qso(Qso& qso);

// The first rule the contact breaks, as a fixed English message.
std::expected<void, Error> validate_qso(const Qso& qso);
// The same, giving a valid contact's start time, read on the way.
std::expected<UtcTime, Error> validate_qso_start(const Qso& qso);

// Passes that read many contacts lying in no order in memory ask for each
// a few contacts ahead, in three steps, each once the one before has had
// time to arrive: the record itself, the lists and texts it points to, the
// lists' texts.
enum class QsoPart : std::uint8_t { record, lists, texts };
void prefetch_qso(const Qso& qso, QsoPart part) noexcept;

// The first bytes of a start time, big-endian, so that comparing keys
// orders starts as their texts do, without reaching the texts; equal keys
// leave the order to the text.
using StartKey = std::array<std::uint64_t, 3>;
StartKey start_sort_key(std::string_view start) noexcept;

// The contact's extra field of that name, or empty text when it has none.
std::string_view extra_field(const Qso& qso, std::string_view name);

// Whether an extra field may carry this name: upper-case ASCII letters,
// digits and "_", 1 to 64 of them.
bool is_adif_field_name(std::string_view name) noexcept;

}  // namespace korvale::model
