#pragma once
// The one JSON form of contacts and references: inside events, stored
// views, requests and replies, and as the input of digests and signatures.
// The omissions below are part of the signed format.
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
        json::defaulted("submode", &Qso::submode).omit_if_empty(), json::optional("frequency_hz", &Qso::frequency_hz),
        json::defaulted("rst_sent", &Qso::rst_sent).omit_if_empty(),
        json::defaulted("rst_rcvd", &Qso::rst_rcvd).omit_if_empty(),
        json::defaulted("gridsquare", &Qso::gridsquare).omit_if_empty(),
        json::defaulted("my_gridsquare", &Qso::my_gridsquare).omit_if_empty(),
        json::defaulted("references", &Qso::references),  //
        json::defaulted("comment", &Qso::comment), json::defaulted("fields", &Qso::fields).omit_if_empty());
}

}  // namespace korvale::model

KORVALE_JSON_EXTERN(korvale::model::Reference)
KORVALE_JSON_EXTERN(korvale::model::Qso)
