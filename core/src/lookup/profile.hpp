#pragma once
// A callsign's profile as a callbook gave it, and the callbooks the operator
// can sign in to. The profile's reader needs only call, provider and
// observed_at and skips keys it does not know; its writers leave out only an
// empty display_name, so either form reads back as an equal profile.
#include <string>

#include "json/json.hpp"

namespace korvale::lookup {

struct Profile {
    std::string call;
    std::string name;
    std::string display_name;
    std::string qth;
    std::string gridsquare;
    std::string country;
    std::string dxcc;  // text, not a number
    std::string email;
    std::string cq_zone;
    std::string itu_zone;
    std::string state;
    std::string county;
    std::string iota;
    bool incomplete = false;
    std::string provider;  // free text: the callbooks that answered, joined by " + "
    std::string observed_at;
    bool operator==(const Profile&) const = default;
};

enum class Provider { qrz, ham_qth };

constexpr auto json_enum(json::type_t<Provider>) {
    return json::enumeration<Provider>({{Provider::qrz, "qrz"}, {Provider::ham_qth, "ham_qth"}});
}

constexpr auto json_record(json::type_t<Profile>) {
    return json::record<Profile>(
               "Profile", json::field("call", &Profile::call), json::defaulted("name", &Profile::name),
               json::defaulted("display_name", &Profile::display_name).omit_if_empty(),
               json::defaulted("qth", &Profile::qth), json::defaulted("gridsquare", &Profile::gridsquare),
               json::defaulted("country", &Profile::country), json::defaulted("dxcc", &Profile::dxcc),
               json::defaulted("email", &Profile::email), json::defaulted("cq_zone", &Profile::cq_zone),
               json::defaulted("itu_zone", &Profile::itu_zone), json::defaulted("state", &Profile::state),
               json::defaulted("county", &Profile::county), json::defaulted("iota", &Profile::iota),
               json::defaulted("incomplete", &Profile::incomplete), json::field("provider", &Profile::provider),
               json::field("observed_at", &Profile::observed_at))
        .skipping_unknown();
}

// The value form (lookup replies, combining profiles) and the compact text
// form (the lookup cache), with the same members.
inline json::Value serialize_profile(const Profile& profile) { return json::to_value(profile); }
inline void serialize_profile(std::string& out, const Profile& profile) { json::write_compact(out, profile); }

}  // namespace korvale::lookup
