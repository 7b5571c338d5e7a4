/*
 * Pairs each plain struct or enum with a constexpr function that gives its keys or texts, from
 * which the YAML reader fills the C++ values. Signed holds a Pack, and Pack gathers the other
 * records, so one read can reach all of them. A key listed with json::field must be present, while
 * json::optional and json::defaulted keys may be left out. The key strings appear in error texts
 * that the tests compare word for word.
 */
#pragma once
// Small records in the shapes the rule documents use, for the frame's tests:
// every value kind, optional values, lists, enumerations and nested records.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.hpp"

namespace korvale::yaml::shapes {

enum class Role { hunter, activator, participant };
// The type_t argument only selects the overload. Texts come from this table and not from the
// enumerator names, so a new enumerator needs its own pair here.
constexpr auto json_enum(json::type_t<Role>) {
    return json::enumeration<Role>(
        {{Role::hunter, "hunter"}, {Role::activator, "activator"}, {Role::participant, "participant"}});
}
enum class Part { serial, cq_zone, itu_zone, locator };
constexpr auto json_enum(json::type_t<Part>) {
    return json::enumeration<Part>({{Part::serial, "serial"},
                                    {Part::cq_zone, "cq_zone"},
                                    {Part::itu_zone, "itu_zone"},
                                    {Part::locator, "locator"}});
}
// Export lists its format with json::field, so a document must still write `format: adif` although
// there is no other choice.
enum class Format { adif };
constexpr auto json_enum(json::type_t<Format>) { return json::enumeration<Format>({{Format::adif, "adif"}}); }

struct Values {
    std::optional<std::pair<std::uint32_t, std::uint32_t>> range;
    std::vector<std::string> list;
    std::optional<std::string> pattern;
};
// The first argument names the record apart from its C++ type, here FieldValues for Values.
// Documents use the keys, as in the error path values.list[0].
constexpr auto json_record(json::type_t<Values>) {
    return json::record<Values>("FieldValues", json::optional("range", &Values::range),
                                json::defaulted("list", &Values::list), json::optional("pattern", &Values::pattern));
}

struct Filter {
    bool confirmed_only = false;
    std::vector<std::string> bands;
    std::optional<std::string> start_utc;
    std::vector<std::uint16_t> dxcc;
    std::vector<Part> credit;
};
constexpr auto json_record(json::type_t<Filter>) {
    return json::record<Filter>("Filter", json::defaulted("confirmed_only", &Filter::confirmed_only),
                                json::defaulted("bands", &Filter::bands),
                                json::optional("start_utc", &Filter::start_utc), json::defaulted("dxcc", &Filter::dxcc),
                                json::defaulted("credit", &Filter::credit));
}

struct Scoring {
    std::uint32_t points = 0;
    std::vector<Part> unique_by;
    std::optional<Part> multiplier;
};
constexpr auto json_record(json::type_t<Scoring>) {
    // points is required only once a scoring map is written: `scoring: {points: 1}` reads, and so
    // does a pack with no scoring, which Pack holds as optional.
    return json::record<Scoring>("Scoring", json::field("points", &Scoring::points),
                                 json::defaulted("unique_by", &Scoring::unique_by),
                                 json::optional("multiplier", &Scoring::multiplier));
}

struct Requirements {
    std::uint64_t minimum_score = 0;
    std::vector<std::string> required_calls;
};
constexpr auto json_record(json::type_t<Requirements>) {
    return json::record<Requirements>("Requirements", json::field("minimum_score", &Requirements::minimum_score),
                                      json::defaulted("required_calls", &Requirements::required_calls));
}

struct Export {
    std::string id;
    std::string name;
    Format format = Format::adif;
    std::vector<Part> group_by;
    std::vector<std::string> required_fields;
};
constexpr auto json_record(json::type_t<Export>) {
    // group_by must be written even when it is empty, as `group_by: []`, while required_fields may
    // be left out.
    return json::record<Export>("ExportRule", json::field("id", &Export::id), json::field("name", &Export::name),
                                json::field("format", &Export::format), json::field("group_by", &Export::group_by),
                                json::defaulted("required_fields", &Export::required_fields));
}

struct Pack {
    // Free text, unlike Export::format, which takes only the Format texts: the tests write
    // `format: f` here.
    std::string format;
    std::string id;
    std::string name;
    std::uint32_t version = 0;
    Role role = Role::hunter;
    std::optional<std::string> based_on;
    Filter filter;
    std::optional<Scoring> scoring;
    std::optional<Requirements> requirements;
    Values values;
    std::optional<Part> received;
    std::vector<Part> sent;
    std::vector<Export> exports;
    bool retired = false;
};
constexpr auto json_record(json::type_t<Pack>) {
    // With only `format` given, id, name, version and role are all missing and the error names id,
    // the first of them listed, so reordering these entries can change the expected text. A key
    // not listed, such as k0, is refused as an unknown field.
    return json::record<Pack>("RulePack", json::field("format", &Pack::format), json::field("id", &Pack::id),
                              json::field("name", &Pack::name), json::field("version", &Pack::version),
                              json::field("role", &Pack::role), json::optional("based_on", &Pack::based_on),
                              json::defaulted("filter", &Pack::filter), json::optional("scoring", &Pack::scoring),
                              json::optional("requirements", &Pack::requirements),
                              json::defaulted("values", &Pack::values), json::optional("received", &Pack::received),
                              json::defaulted("sent", &Pack::sent), json::defaulted("exports", &Pack::exports),
                              json::defaulted("retired", &Pack::retired));
}

struct Signed {
    Pack body;
    std::string signer;
    std::string signature;
};
constexpr auto json_record(json::type_t<Signed>) {
    return json::record<Signed>("Signed", json::field("body", &Signed::body), json::field("signer", &Signed::signer),
                                json::field("signature", &Signed::signature));
}

}  // namespace korvale::yaml::shapes
