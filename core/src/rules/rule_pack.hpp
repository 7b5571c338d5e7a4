#pragma once
// The rule pack: one award, activity or contest program, and its parts.
// Each record describes its JSON form once, in its field table; the readers
// check shape only (types, required, unknown and repeated keys) and
// validate_rule_pack (rules/checks.hpp) gives the members their admissible
// values. The field tables fix which members each writer leaves out, and
// that is part of the signed form: the canonical text covers the record as
// read, never the text it was read from.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crypto/envelope.hpp"
#include "json/json.hpp"
#include "model/channel.hpp"
#include "model/channel_json.hpp"
#include "model/export_rule.hpp"
#include "model/rule_filter.hpp"

namespace korvale::rules {

// The operator's side in the program.
enum class Role : std::uint8_t { hunter, activator, participant };

// One part of a contest exchange.
enum class ExchangePart : std::uint8_t { serial, cq_zone, itu_zone, locator };

// A dimension of a contact that scoring and requirements key on.
enum class Field : std::uint8_t {
    dxcc,
    remote_call,
    station_call,
    band,
    mode,
    utc_date,
    local_reference,
    remote_reference,
    gridsquare,
    field,
    wpx_prefix,
};

// The credit channel and the filter are shared with the export selection.
using Channel = model::Channel;
using Filter = model::RuleFilter;
using ExportRule = model::ExportRule;

struct Presentation {
    std::string unit;
    std::string icon;
    std::string description;
    std::vector<std::string> notes;
    bool operator==(const Presentation&) const = default;
};

struct Logging {
    std::string contest_id;
    std::optional<std::string> exchange_label;
    std::vector<ExchangePart> sent;
    std::optional<ExchangePart> received;
    bool operator==(const Logging&) const = default;
};

struct ReferenceFormat {
    std::string example;
    std::optional<std::string> pattern;
    bool operator==(const ReferenceFormat&) const = default;
};

// Which values of a counted field count; users take the first given of
// range, a non-empty list and pattern.
struct FieldValues {
    std::optional<std::array<std::uint32_t, 2>> range;  // low, high
    std::vector<std::string> list;
    std::optional<std::string> pattern;
    bool operator==(const FieldValues&) const = default;
};

// An ADIF field of the contact whose value the program counts.
struct CountedField {
    std::string adif;
    std::string label;
    FieldValues values;
    std::optional<std::string> example;
    bool operator==(const CountedField&) const = default;
};

struct Scoring {
    std::uint32_t points = 0;
    std::vector<Field> unique_by;
    std::optional<Field> multiplier;
    bool operator==(const Scoring&) const = default;
};

struct Requirements {
    std::uint64_t minimum_score = 0;
    std::vector<std::string> required_calls;
    std::vector<Field> activation_unique_by;
    bool operator==(const Requirements&) const = default;
};

struct RulePack {
    std::string format;
    std::string id;
    std::string name;
    std::optional<Presentation> presentation;
    std::optional<Logging> logging;
    std::optional<ReferenceFormat> reference_format;
    std::optional<CountedField> field;
    std::uint32_t version = 0;
    Role role = Role::hunter;
    std::optional<std::string> reference_program;
    std::optional<std::string> based_on;
    Filter filter;
    std::optional<Scoring> scoring;
    std::optional<Requirements> requirements;
    std::vector<ExportRule> exports;
    bool operator==(const RulePack&) const = default;
};

// A rule pack signed by its author: {body, signer, signature}.
using SignedRulePack = crypto::Signed<RulePack>;

// ---------------------------------------------------------------- JSON forms

constexpr auto json_enum(json::type_t<Role>) {
    return json::enumeration<Role>(
        {{Role::hunter, "hunter"}, {Role::activator, "activator"}, {Role::participant, "participant"}});
}

constexpr auto json_enum(json::type_t<ExchangePart>) {
    return json::enumeration<ExchangePart>({{ExchangePart::serial, "serial"},
                                            {ExchangePart::cq_zone, "cq_zone"},
                                            {ExchangePart::itu_zone, "itu_zone"},
                                            {ExchangePart::locator, "locator"}});
}

constexpr auto json_enum(json::type_t<Field>) {
    return json::enumeration<Field>({{Field::dxcc, "dxcc"},
                                     {Field::remote_call, "remote_call"},
                                     {Field::station_call, "station_call"},
                                     {Field::band, "band"},
                                     {Field::mode, "mode"},
                                     {Field::utc_date, "utc_date"},
                                     {Field::local_reference, "local_reference"},
                                     {Field::remote_reference, "remote_reference"},
                                     {Field::gridsquare, "gridsquare"},
                                     {Field::field, "field"},
                                     {Field::wpx_prefix, "wpx_prefix"}});
}

// Every member is written, description and notes also when empty.
constexpr auto json_record(json::type_t<Presentation>) {
    return json::record<Presentation>(
        "Presentation", json::field("unit", &Presentation::unit), json::field("icon", &Presentation::icon),
        json::defaulted("description", &Presentation::description), json::defaulted("notes", &Presentation::notes));
}

// Only contest_id is written always; nothing is ever written as null.
constexpr auto json_record(json::type_t<Logging>) {
    return json::record<Logging>("Logging", json::field("contest_id", &Logging::contest_id),
                                 json::defaulted("exchange_label", &Logging::exchange_label).omit_if_none(),
                                 json::defaulted("sent", &Logging::sent).omit_if_empty(),
                                 json::defaulted("received", &Logging::received).omit_if_none());
}

constexpr auto json_record(json::type_t<ReferenceFormat>) {
    return json::record<ReferenceFormat>("ReferenceFormat", json::field("example", &ReferenceFormat::example),
                                         json::defaulted("pattern", &ReferenceFormat::pattern).omit_if_none());
}

// Every member is defaulted: {} and [] are field values with nothing given.
constexpr auto json_record(json::type_t<FieldValues>) {
    return json::record<FieldValues>("FieldValues", json::defaulted("range", &FieldValues::range).omit_if_none(),
                                     json::defaulted("list", &FieldValues::list).omit_if_empty(),
                                     json::defaulted("pattern", &FieldValues::pattern).omit_if_none());
}

constexpr auto json_record(json::type_t<CountedField>) {
    return json::record<CountedField>("CountedField", json::field("adif", &CountedField::adif),
                                      json::field("label", &CountedField::label),
                                      json::field("values", &CountedField::values),
                                      json::defaulted("example", &CountedField::example).omit_if_none());
}

// multiplier is always written, null when none, and must be given in the
// array form.
constexpr auto json_record(json::type_t<Scoring>) {
    return json::record<Scoring>("Scoring", json::field("points", &Scoring::points),
                                 json::defaulted("unique_by", &Scoring::unique_by),
                                 json::optional("multiplier", &Scoring::multiplier));
}

constexpr auto json_record(json::type_t<Requirements>) {
    return json::record<Requirements>(
        "Requirements", json::field("minimum_score", &Requirements::minimum_score),
        json::defaulted("required_calls", &Requirements::required_calls),
        json::defaulted("activation_unique_by", &Requirements::activation_unique_by).omit_if_empty());
}

// The six sections are left out when absent; reference_program and based_on
// are always written (null when absent) and must be given in the array
// form; filter is always written.
constexpr auto json_record(json::type_t<RulePack>) {
    return json::record<RulePack>(
        "RulePack", json::field("format", &RulePack::format), json::field("id", &RulePack::id),
        json::field("name", &RulePack::name), json::defaulted("presentation", &RulePack::presentation).omit_if_none(),
        json::defaulted("logging", &RulePack::logging).omit_if_none(),
        json::defaulted("reference_format", &RulePack::reference_format).omit_if_none(),
        json::defaulted("field", &RulePack::field).omit_if_none(), json::field("version", &RulePack::version),
        json::field("role", &RulePack::role), json::optional("reference_program", &RulePack::reference_program),
        json::optional("based_on", &RulePack::based_on), json::defaulted("filter", &RulePack::filter),
        json::defaulted("scoring", &RulePack::scoring).omit_if_none(),
        json::defaulted("requirements", &RulePack::requirements).omit_if_none(),
        json::defaulted("exports", &RulePack::exports).omit_if_empty());
}

}  // namespace korvale::rules

KORVALE_JSON_EXTERN(korvale::rules::Presentation)
KORVALE_JSON_EXTERN(korvale::rules::Logging)
KORVALE_JSON_EXTERN(korvale::rules::ReferenceFormat)
KORVALE_JSON_EXTERN(korvale::rules::FieldValues)
KORVALE_JSON_EXTERN(korvale::rules::CountedField)
KORVALE_JSON_EXTERN(korvale::rules::Scoring)
KORVALE_JSON_EXTERN(korvale::rules::Requirements)
KORVALE_JSON_EXTERN(korvale::rules::RulePack)
