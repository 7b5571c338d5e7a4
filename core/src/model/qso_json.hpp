#pragma once
// The one JSON form of contacts and references: inside events, stored
// views, requests and replies, and as the input of digests and signatures.
// The omissions below are part of the signed format.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "json/json.hpp"
#include "model/qso.hpp"

namespace korvale::model {

constexpr auto json_enum(json::type_t<Side>) {
    return json::enumeration<Side>({{Side::local, "local"}, {Side::remote, "remote"}});
}

constexpr auto json_record(json::type_t<Reference>) {
    return json::record<Reference>("Reference",  //
                                   json::field("program", &Reference::program),
                                   json::field("code", &Reference::code),  //
                                   json::field("side", &Reference::side));
}

constexpr auto json_record(json::type_t<Qso>) {
    // end_utc and submode may run out in the positional form, frequency_hz
    // may not (null stands for none there).
    return json::record<Qso>(
        "Qso",  //
        json::field("station_callsign", &Qso::station_callsign), json::field("call", &Qso::call),
        json::field("operator", &Qso::operator_), json::field("start_utc", &Qso::start_utc),
        json::defaulted("end_utc", &Qso::end_utc).omit_if_none(),  //
        json::field("band", &Qso::band), json::field("mode", &Qso::mode),
        json::defaulted("submode", &Qso::submode).omit_if_empty(),
        json::optional("frequency_hz", &Qso::frequency_hz),
        json::defaulted("rst_sent", &Qso::rst_sent).omit_if_empty(),
        json::defaulted("rst_rcvd", &Qso::rst_rcvd).omit_if_empty(),
        json::defaulted("gridsquare", &Qso::gridsquare).omit_if_empty(),
        json::defaulted("my_gridsquare", &Qso::my_gridsquare).omit_if_empty(),
        json::defaulted("references", &Qso::references),  //
        json::defaulted("comment", &Qso::comment),
        json::defaulted("fields", &Qso::fields).omit_if_empty());
}

// Readers throw korvale::Error with the JSON reader's texts. The value
// readers take a tree from json::parse_value (a request already parsed).
Qso read_qso_json(std::string_view text);
Qso read_qso_bytes(ByteView bytes);
Qso qso_from_value(const json::Value& value);
void write_qso_json(const Qso& qso, std::string& out);
// The compact size, or none once it passes the budget; nothing is built.
std::optional<std::size_t> qso_compact_size(const Qso& qso, std::size_t budget);
json::Value qso_to_value(const Qso& qso);
std::string qso_canonical(const Qso& qso);

Reference read_reference_json(std::string_view text);
Reference reference_from_value(const json::Value& value);
void write_reference_json(const Reference& reference, std::string& out);
json::Value reference_to_value(const Reference& reference);
std::string reference_canonical(const Reference& reference);

Side read_side_json(std::string_view text);

}  // namespace korvale::model
