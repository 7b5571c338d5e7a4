/*
 * Maps each Cabrillo type to JSON through a json_record overload, chosen by the type tag it takes
 * as its unnamed argument. Each overload returns a table pairing a JSON name with a member
 * pointer, so renaming a C++ member leaves the JSON unchanged, while editing a string changes what
 * clients see. The return types are deduced, so these definitions must be visible wherever the
 * tables are used.
 */
#pragma once
// JSON forms of the Cabrillo request's options and of the replies of the
// contest_sessions and cabrillo requests. Options are only read; sessions
// and replies only written (with the JSON-value writer, members in key
// order).
#include "cabrillo/sessions.hpp"
#include "cabrillo/writer.hpp"
#include "json/json.hpp"

namespace korvale::cabrillo {

// Every option is listed as defaulted and none as a plain field, so a new option should be added
// the same way if older requests are to stay valid.
constexpr auto json_record(json::type_t<CabrilloOptions>) {
    using O = CabrilloOptions;
    return json::record<O>("Options", json::defaulted("category", &O::category),
                           json::defaulted("category_operator", &O::category_operator),
                           json::defaulted("category_assisted", &O::category_assisted),
                           json::defaulted("category_band", &O::category_band),
                           json::defaulted("category_mode", &O::category_mode),
                           json::defaulted("category_power", &O::category_power),
                           json::defaulted("category_transmitter", &O::category_transmitter),
                           json::defaulted("name", &O::name), json::defaulted("email", &O::email),
                           json::defaulted("club", &O::club), json::defaulted("location", &O::location),
                           json::defaulted("number", &O::number), json::defaulted("cq_zone", &O::cq_zone),
                           json::defaulted("itu_zone", &O::itu_zone), json::defaulted("locator", &O::locator),
                           json::defaulted("pad", &O::pad), json::defaulted("spaced", &O::spaced));
}

// These names are spelled as in the options table above, so a suggested value can go back under
// the same name; rename them in both places.
constexpr auto json_record(json::type_t<Suggested>) {
    return json::record<Suggested>("Suggested", json::field("category_operator", &Suggested::category_operator),
                                   json::field("category_band", &Suggested::category_band),
                                   json::field("category_mode", &Suggested::category_mode),
                                   json::field("category_power", &Suggested::category_power),
                                   json::field("location", &Suggested::location));
}

// The session's contacts stay out of the reply.
constexpr auto json_record(json::type_t<ContestSession>) {
    using S = ContestSession;
    // A member added to the struct stays out of the JSON until it is listed here.
    return json::record<S>("ContestSession", json::field("contest", &S::contest), json::field("start", &S::start),
                           json::field("end", &S::end), json::field("count", &S::count),
                           json::field("station", &S::station), json::field("suggested", &S::suggested));
}

constexpr auto json_record(json::type_t<CabrilloReply>) {
    using R = CabrilloReply;
    // Only the path is listed as optional; the other members are plain fields.
    return json::record<R>("CabrilloReply", json::field("text", &R::text), json::field("count", &R::count),
                           json::field("unanswered", &R::unanswered), json::field("file_name", &R::file_name),
                           json::optional("path", &R::path));
}

}  // namespace korvale::cabrillo
