#pragma once
// The records of callsign lookups: the callbooks (Provider), the operator's
// account at each (its password lives in secure storage under `secret`,
// never in the record), the looked-up station profile and the cache entry
// of one callsign. The rows of tests/model/lookup_records_test.cpp pin the forms
// and refusals.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "json/json.hpp"

namespace korvale::model {

enum class Provider { qrz, ham_qth };

constexpr auto json_enum(json::type_t<Provider>) {
    return json::enumeration<Provider>({{Provider::qrz, "qrz"}, {Provider::ham_qth, "ham_qth"}});
}

struct LookupAccount {
    Provider provider = Provider::qrz;
    std::string username;
    Uuid secret;
    bool operator==(const LookupAccount&) const = default;
};

// Unknown keys are skipped; the array form holds the three values in order.
constexpr auto json_record(json::type_t<LookupAccount>) {
    return json::record<LookupAccount>("LookupAccount", json::field("provider", &LookupAccount::provider),
                                       json::field("username", &LookupAccount::username),
                                       json::field("secret", &LookupAccount::secret))
        .skipping_unknown();
}

// Written "%Y-%m-%dT%H:%M:%SZ"; read as any RFC 3339 time.
struct ObservedAtCodec {
    using Wire = std::string;
    static std::expected<UtcTime, std::string> decode(std::string&& s) {
        auto t = parse_rfc3339(s);
        if (!t) return std::unexpected(t.error());
        return t->utc;
    }
    static std::string encode(const UtcTime& t) { return format_rfc3339_seconds_z(t); }
};

// One station as one callbook, or a merge of several, gave it. Every
// member but `incomplete` is text, numbers too; an empty text means the
// callbook gave nothing.
struct Profile {
    std::string call;
    std::string name;
    std::string display_name;
    std::string qth;
    std::string gridsquare;
    std::string country;
    std::string dxcc;
    std::string email;
    std::string cq_zone;
    std::string itu_zone;
    std::string state;
    std::string county;
    std::string iota;
    bool incomplete = false;
    std::string provider;  // labels of the contributing callbooks, " + " between
    UtcTime observed_at;
    bool operator==(const Profile&) const = default;
};

// Unknown members are ignored; display_name is left out when empty.
constexpr auto json_record(json::type_t<Profile>) {
    using P = Profile;
    return json::record<P>("Profile", json::field("call", &P::call), json::defaulted("name", &P::name),
                           json::defaulted("display_name", &P::display_name).omit_if_empty(),
                           json::defaulted("qth", &P::qth), json::defaulted("gridsquare", &P::gridsquare),
                           json::defaulted("country", &P::country), json::defaulted("dxcc", &P::dxcc),
                           json::defaulted("email", &P::email), json::defaulted("cq_zone", &P::cq_zone),
                           json::defaulted("itu_zone", &P::itu_zone), json::defaulted("state", &P::state),
                           json::defaulted("county", &P::county), json::defaulted("iota", &P::iota),
                           json::defaulted("incomplete", &P::incomplete), json::field("provider", &P::provider),
                           json::field("observed_at", &P::observed_at).with<ObservedAtCodec>())
        .skipping_unknown();
}

// A profile with, for each descriptive field filled in from another
// profile, the ADIF name of that field mapped to the contributor's label.
struct SourcedProfile {
    Profile profile;
    std::map<std::string, std::string> sources;
    bool operator==(const SourcedProfile&) const = default;
};

constexpr auto json_record(json::type_t<SourcedProfile>) {
    return json::record<SourcedProfile>("SourcedProfile", json::field("profile", &SourcedProfile::profile),
                                        json::defaulted("sources", &SourcedProfile::sources))
        .skipping_unknown();
}

inline constexpr std::uint32_t kCachedProfileVersion = 2;

// The cache entry of one callsign: version beside the members of the
// sourced profile, at one level.
struct CachedProfile {
    std::uint32_t version = 0;
    SourcedProfile sourced;
    bool operator==(const CachedProfile&) const = default;
};

constexpr auto json_record(json::type_t<CachedProfile>) {
    return json::record<CachedProfile>("CachedProfile", json::defaulted("version", &CachedProfile::version),
                                       json::flattened(&CachedProfile::sourced));
}

// A cached profile stands in for a lookup while it is at least 0 and less
// than 72 hours old.
inline constexpr std::int64_t kCachedProfileLifetimeSeconds = 72 * 3600;
inline bool cached_profile_is_fresh(const Profile& profile, UtcTime now) {
    if (now < profile.observed_at) return false;
    const std::int64_t whole =
        now.seconds - profile.observed_at.seconds - (now.nanos < profile.observed_at.nanos ? 1 : 0);
    return whole < kCachedProfileLifetimeSeconds;
}

}  // namespace korvale::model
