#pragma once
// The argument records that request kinds carry: contact selections and the
// list filter, the confirmation marks of mark_confirmation, the list page and
// sort key of rows, the entry being typed, spot probes, sync preferences, the
// callsign directory and the pairings of a received QSL file. Requests only
// read them; SyncPreferences is also the stored setting and is written.
// Texts and shapes: core/tests/requests/arguments_test.cpp.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"
#include "model/log_filter_json.hpp"

namespace korvale::requests {

// The contact list filter is the row filter's own record.
using model::LogFilter;

// Which contacts a request works on: {"ids": [...]} or {"filter": {...}},
// an object of exactly one member. Both kinds carry content, so the bare
// names are refused ("expected newtype variant").
struct SelectedIds {
    std::vector<Uuid> ids;
    bool operator==(const SelectedIds&) const = default;
};
struct SelectedByFilter {
    LogFilter filter;
    bool operator==(const SelectedByFilter&) const = default;
};
struct ContactSelection {
    std::variant<SelectedIds, SelectedByFilter> value;
    bool operator==(const ContactSelection&) const = default;
};

// What mark_confirmation records on each contact.
enum class MarkChannel : std::uint8_t { card_received, card_sent, lotw, eqsl };
constexpr auto json_enum(json::type_t<MarkChannel>) {
    return json::enumeration<MarkChannel>({{MarkChannel::card_received, "card_received"},
                                           {MarkChannel::card_sent, "card_sent"},
                                           {MarkChannel::lotw, "lotw"},
                                           {MarkChannel::eqsl, "eqsl"}});
}

// How a paper card travelled.
enum class QslRoute : std::uint8_t { bureau, direct };
constexpr auto json_enum(json::type_t<QslRoute>) {
    return json::enumeration<QslRoute>({{QslRoute::bureau, "bureau"}, {QslRoute::direct, "direct"}});
}

enum class RowsPage : std::uint8_t { active, trash, conflicts };
constexpr auto json_enum(json::type_t<RowsPage>) {
    return json::enumeration<RowsPage>(
        {{RowsPage::active, "active"}, {RowsPage::trash, "trash"}, {RowsPage::conflicts, "conflicts"}});
}

enum class RowsSort : std::uint8_t { time, call, band, mode };
constexpr auto json_enum(json::type_t<RowsSort>) {
    return json::enumeration<RowsSort>(
        {{RowsSort::time, "time"}, {RowsSort::call, "call"}, {RowsSort::band, "band"}, {RowsSort::mode, "mode"}});
}

// The callsign directories, in the order their accounts are listed.
enum class Provider : std::uint8_t { qrz, ham_qth };
constexpr auto json_enum(json::type_t<Provider>) {
    return json::enumeration<Provider>({{Provider::qrz, "qrz"}, {Provider::ham_qth, "ham_qth"}});
}

// The entry being typed, as reference_marks sees it ("struct Draft").
struct MarkDraft {
    std::string call;
    std::string band;
    std::string mode;
    std::string gridsquare;
    std::string dxcc;
    std::string cqz;
    std::string state;
    std::map<std::string, std::string> fields;
    bool operator==(const MarkDraft&) const = default;
};
constexpr auto json_record(json::type_t<MarkDraft>) {
    return json::record<MarkDraft>(
        "Draft", json::defaulted("call", &MarkDraft::call), json::defaulted("band", &MarkDraft::band),
        json::defaulted("mode", &MarkDraft::mode), json::defaulted("gridsquare", &MarkDraft::gridsquare),
        json::defaulted("dxcc", &MarkDraft::dxcc), json::defaulted("cqz", &MarkDraft::cqz),
        json::defaulted("state", &MarkDraft::state), json::defaulted("fields", &MarkDraft::fields));
}

struct SpotProbeReference {
    std::string program;
    std::string code;
    bool operator==(const SpotProbeReference&) const = default;
};
constexpr auto json_record(json::type_t<SpotProbeReference>) {
    return json::record<SpotProbeReference>("SpotProbeReference", json::field("program", &SpotProbeReference::program),
                                            json::field("code", &SpotProbeReference::code));
}

// One spot of the spot list, asked about by spot_marks.
struct SpotProbe {
    std::string call;
    std::string band;
    std::string mode;
    std::optional<std::uint64_t> frequency_hz;
    std::vector<SpotProbeReference> references;
    bool operator==(const SpotProbe&) const = default;
};
constexpr auto json_record(json::type_t<SpotProbe>) {
    return json::record<SpotProbe>("SpotProbe", json::field("call", &SpotProbe::call),
                                   json::defaulted("band", &SpotProbe::band), json::defaulted("mode", &SpotProbe::mode),
                                   json::defaulted("frequency_hz", &SpotProbe::frequency_hz),
                                   json::defaulted("references", &SpotProbe::references));
}

// A logbook's sync settings: sent by set_sync_preferences and stored under
// the setting sync_preferences (compact, members in this order). Absent
// members take these values; version 0 is the format before versions.
struct SyncPreferences {
    bool enabled = true;
    bool start_on_launch = false;
    bool lan = true;
    bool internet = false;
    std::uint64_t retry_seconds = 300;
    std::uint8_t version = 0;
    bool operator==(const SyncPreferences&) const = default;
};
constexpr auto json_record(json::type_t<SyncPreferences>) {
    return json::record<SyncPreferences>("SyncPreferences", json::defaulted("enabled", &SyncPreferences::enabled),
                                         json::defaulted("start_on_launch", &SyncPreferences::start_on_launch),
                                         json::defaulted("lan", &SyncPreferences::lan),
                                         json::defaulted("internet", &SyncPreferences::internet),
                                         json::defaulted("retry_seconds", &SyncPreferences::retry_seconds),
                                         json::defaulted("version", &SyncPreferences::version));
}
// The stored setting: one JSON value, a key given twice refused.
SyncPreferences sync_preferences_from_text(std::string_view text);
std::string sync_preferences_to_text(const SyncPreferences& preferences);

// One pairing of a claim in a received QSL file with a local contact
// ("struct Selection", all three members required).
struct QslSelection {
    std::string digest;
    Uuid qso;
    std::vector<std::string> expected_heads;
    bool operator==(const QslSelection&) const = default;
};
constexpr auto json_record(json::type_t<QslSelection>) {
    return json::record<QslSelection>("Selection", json::field("digest", &QslSelection::digest),
                                      json::field("qso", &QslSelection::qso),
                                      json::field("expected_heads", &QslSelection::expected_heads));
}

}  // namespace korvale::requests

namespace korvale::json {
// Passwords, keys and passphrases: read from a string into a buffer that
// wipes itself. There is deliberately no writer.
template <>
struct Codec<SecretBytes> {
    using Wire = std::string;
    static std::expected<SecretBytes, std::string> decode(std::string&& text) {
        SecretBytes out = SecretBytes::from_text(text);
        secure_zero(text.data(), text.size());
        return out;
    }
};

template <>
struct Codec<requests::ContactSelection> {
    using Wire = Value;
    static std::expected<requests::ContactSelection, std::string> decode(Value&& v);
};
}  // namespace korvale::json
